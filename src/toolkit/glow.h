// Frame capture into the glow atlas on capture_texture, and the glow composites. A glowing scene
// draws its glow source into the lower-left glow_corner x glow_corner pixels
// (set_glow_source_viewport), captures them (capture_glow_levels(glow_corner, glow_corner) or
// capture_zoom_blur), draws the full picture (many start it with start_full_picture) and adds
// the glow over it.
#pragma once

#include "toolkit/screen.h"

// Copies the lower-left width x height pixels into capture_texture and reduces them to the
// four-level glow atlas. Clears the whole colour and depth buffers.
void capture_glow_levels(int width, int height);
// As capture_glow_levels, after smearing the capture into a 30-pass radial zoom blur whose
// centre drifts by -0.1 (dx, dy) per pass.
void capture_zoom_blur(int width, int height, float dx, float dy);
// Adds the four atlas levels stretched over the viewport, smooth or with visible texel blocks.
void draw_glow_soft(float strength);
void draw_glow_blocky(float strength);

// The glow source's viewport: the lower-left glow_corner x glow_corner pixels.
void set_glow_source_viewport();
// The start of the full picture after a capture, in this order: colour and depth cleared to
// black and 1, the colour (grey, grey, grey), the whole window's viewport.
void start_full_picture(float grey);
