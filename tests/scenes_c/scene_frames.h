// Shared by the tests of the glow tumble, wobbling backdrop, tube, frame corridor and needle
// swarm: isolating what one texture adds to a frame, and a few picture measures.
#pragma once
#include <GL/gl.h>

#include <string>

#include "support/scene_fixture.h"

// A texture global standing in as a 1x1 grey texture: black (0) makes whatever the scene draws
// with it add nothing, white (255) leaves only the colour.
using FlatTexture = SwappedTexture;

// Clears the whole colour buffer to black.
void fill_black();

// What the texture in `slot` adds to the frame of scene(t): the frame minus the same frame with
// that texture black, per channel, clamped at 0. The scene must keep no state between frames.
Frame layer_of(Scene scene, float t, GLuint& slot, const std::string& name = "");

// Mean over every channel of the region (bottom-up pixel coordinates), 0..255.
double mean_level(const Frame& frame, int x0, int y0, int x1, int y1);
inline double mean_level(const Frame& frame) {
  return mean_level(frame, 0, 0, frame.width, frame.height);
}

// Mean absolute channel difference between two frames over the region.
double mean_difference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1);
inline double mean_difference(const Frame& a, const Frame& b) {
  return mean_difference(a, b, 0, 0, a.width, a.height);
}

// Smallest channel value over the whole frame.
int min_channel(const Frame& frame);

// Pixels of the frame whose largest channel exceeds threshold.
long lit_pixels(const Frame& frame, int threshold);
