// The picture measures the scene tests share (drawing a scene is in support/scene_fixture.h).
#pragma once
#include <GL/gl.h>

#include "support/scene_fixture.h"

// Mean of |a - b| over every channel of the region (bottom-up pixel coordinates).
double mean_abs_difference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1);

// Number of pixels whose largest channel difference between a and b exceeds tolerance.
long changed_pixels(const Frame& a, const Frame& b, int tolerance);

// Mean absolute difference between horizontally neighbouring pixels of the region: low for a
// smooth, strongly magnified picture, high for a detailed one.
double detail(const Frame& frame, int x0, int y0, int x1, int y1);

// Fills the colour buffer with (grey, grey, grey).
void fill_colour_buffer(float grey);
