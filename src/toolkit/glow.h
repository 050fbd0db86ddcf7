// Frame capture into the glow atlas on capture_texture, and the glow composites.
#pragma once

// Copies the lower-left width x height pixels into capture_texture and reduces them to the
// four-level glow atlas. Clears the whole colour and depth buffers.
void capture_glow_levels(int width, int height);
// As capture_glow_levels, after smearing the capture into a 30-pass radial zoom blur whose
// centre drifts by -0.1 (dx, dy) per pass.
void capture_zoom_blur(int width, int height, float dx, float dy);
// Adds the four atlas levels stretched over the viewport, smooth or with visible texel blocks.
void draw_glow_soft(float strength);
void draw_glow_blocky(float strength);
