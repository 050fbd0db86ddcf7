// Drawing one scene as the frame loop does, and the picture measures the scene tests share.
#pragma once
#include <GL/gl.h>

#include "support/frame_fixture.h"

// Draws scene(scene_time) inside an attribute push with the colour white, as the dispatcher
// does, and returns the first OpenGL error it raised (errors pending before are discarded).
GLenum run_scene(void (*scene)(float), float scene_time);

// Mean of |a - b| over every channel of the region (bottom-up pixel coordinates).
double mean_abs_difference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1);

// Number of pixels whose largest channel difference between a and b exceeds tolerance.
long changed_pixels(const Frame& a, const Frame& b, int tolerance);

// Mean absolute difference between horizontally neighbouring pixels of the region: low for a
// smooth, strongly magnified picture, high for a detailed one.
double detail(const Frame& frame, int x0, int y0, int x1, int y1);

// Fills the colour buffer with (grey, grey, grey).
void fill_colour_buffer(float grey);
