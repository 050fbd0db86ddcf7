/*
 * Turns screen rectangles into pixel regions and measures frames inside them. The loops leave out
 * x1 and y1, so regions sharing an edge count no pixel twice, and the means return 0 for an empty
 * region.
 */
#include "scenes_d/late_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

Region screen_region(double left, double top, double right, double bottom) {
  // Clamping keeps later pixel reads inside the 640x480 frame.
  auto column = [](double u) { return std::clamp(int(std::lround(u * 640)), 0, 640); };
  auto row = [](double v) { return std::clamp(int(std::lround((1 - v) * 480)), 0, 480); };
  // Rows count upward, so the bottom edge becomes y0: top 0.25 and bottom 0.75 give rows 120 to
  // 360.
  return {column(left), row(bottom), column(right), row(top)};
}

double mean_abs_difference(const Frame& a, const Frame& b, Region r) {
  double sum = 0;
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x)
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c]));
        ++count;
      }
  return count ? sum / count : 0;
}

double mean_brightest(const Frame& f, Region r) {
  double sum = 0;
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const unsigned char* p = f.pixel(x, y);
      sum += std::max({p[0], p[1], p[2]});
      ++count;
    }
  return count ? sum / count : 0;
}

long lit_pixels(const Frame& f, int threshold, Region r) {
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const unsigned char* p = f.pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) > threshold) ++count;
    }
  return count;
}
