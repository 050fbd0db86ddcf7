// Picture measures over frames read back from the colour buffer, shared by every test that
// draws frames. Regions are in OpenGL's bottom-up pixel rows.
#pragma once
#include "support/frame_fixture.h"

// Pixel rectangle x0 <= x < x1, y0 <= y < y1 (bottom-up rows).
struct Region {
  int x0, y0, x1, y1;
};
inline Region whole(const Frame& frame) {
  return {0, 0, frame.width, frame.height};
}

// The pixels under the screen rectangle left..right, top..bottom of the top-down unit square.
Region screen_region(double left, double top, double right, double bottom);
// Screen y of the top-down unit square (0 at the top) to a bottom-up pixel row.
int screen_row(double y);

// Mean of |a - b| over every channel of the region.
double mean_abs_difference(const Frame& a, const Frame& b, Region r);
inline double mean_abs_difference(const Frame& a, const Frame& b) {
  return mean_abs_difference(a, b, whole(a));
}

// mean_abs_difference after taking each frame's own mean off each channel, so that a uniform
// layer added to one of them (a flash) counts for little.
double shape_difference(const Frame& a, const Frame& b);

// Number of pixels whose largest channel difference between a and b exceeds tolerance.
long changed_pixels(const Frame& a, const Frame& b, int tolerance);

// Mean absolute difference between horizontally neighbouring pixels of the region: low for a
// smooth, strongly magnified picture, high for a detailed one.
double detail(const Frame& frame, Region r);

// Mean over every channel of the region, 0..255.
double mean_level(const Frame& frame, Region r);
inline double mean_level(const Frame& frame) {
  return mean_level(frame, whole(frame));
}

// Mean over the region of the brightest channel of each pixel, 0..255.
double mean_brightest(const Frame& frame, Region r);
inline double mean_brightest(const Frame& frame) {
  return mean_brightest(frame, whole(frame));
}

// Smallest channel value over the whole frame.
int min_channel(const Frame& frame);

// Pixels of the region whose brightest channel is above threshold.
long lit_pixels(const Frame& frame, int threshold, Region r);
inline long lit_pixels(const Frame& frame, int threshold) {
  return lit_pixels(frame, threshold, whole(frame));
}
