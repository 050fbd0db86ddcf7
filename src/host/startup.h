// The start-up steps shared by the program and the headless renderer.
#pragma once

// Viewport 640x480 and the default perspective (90 degrees, aspect 1.2, near 0.1, far 100).
void set_default_projection(int width, int height);

// Mesh display lists and random_dirs, the lookup tables, then the texture set: in that order,
// so rand() and the program's own generator are consumed exactly as in every run.
void build_assets();
