// The start-up steps shared by the program and the headless renderer.
#pragma once

// Viewport 640x480 and the default perspective (90 degrees, aspect 1.2, near 0.1, far 100).
void set_default_projection(int width, int height);

// Mesh display lists and random_dirs, the lookup tables, then the texture set. The decoding and
// (in a GLX window) the list compilation run on threads beside the rest, but rand() and the
// program's own generator are consumed, messages printed and objects made as in that order.
void build_assets();
