// Helpers for the opening scenes' tests: isolate the layer one texture contributes by drawing
// the frame again with that texture made black.
#pragma once
#include <GL/gl.h>

#include <string>

#include "support/scene_fixture.h"

// What the textures in `slots` add to the frame at t: the frame minus the same frame drawn with
// those textures black, per channel, clamped at 0. The scene must be stateless at t.
Frame layer_of(Scene scene, float t, GLuint* const* slots, int slot_count);
inline Frame layer_of(Scene scene, float t, GLuint& slot) {
  GLuint* const slots[] = {&slot};
  return layer_of(scene, t, slots, 1);
}

// Pixels of the region x0 <= x < x1, y0 <= y < y1 (bottom-up) whose largest channel is above
// threshold.
long lit_pixels(const Frame& frame, int threshold, int x0, int y0, int x1, int y1);
inline long lit_pixels(const Frame& frame, int threshold) {
  return lit_pixels(frame, threshold, 0, 0, frame.width, frame.height);
}

// Mean over all pixels of the absolute channel difference between two frames.
double mean_difference(const Frame& a, const Frame& b);
// The same after taking each frame's own mean off each channel, so that a uniform layer added
// to one of them (a flash) counts for little.
double shape_difference(const Frame& a, const Frame& b);
