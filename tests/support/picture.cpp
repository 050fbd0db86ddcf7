/*
 * Reduces frames to single numbers that tests can hold against bounds: differences, horizontal
 * detail, brightness and pixel counts. Regions are half-open and read through Frame::pixel, which
 * does no bounds check, so a region must lie inside the frames it is used on. Comparisons need two
 * frames of equal dimensions. Averages over nothing come out as 0.
 */
#include "support/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

Region screen_region(double left, double top, double right, double bottom) {
  auto column = [](double u) { return std::clamp(int(std::lround(u * 640)), 0, 640); };
  auto row = [](double v) { return std::clamp(int(std::lround((1 - v) * 480)), 0, 480); };
  // Flipping the vertical axis swaps the roles of the edges: top 0.25 and bottom 0.5 give y0 = 240
  // and y1 = 360.
  return {column(left), row(bottom), column(right), row(top)};
}

int screen_row(double y) {
  // Not clamped: y = 0 gives 480, one past the last row, which suits an exclusive bound but not a
  // pixel read.
  return static_cast<int>(std::lround(480 * (1 - y)));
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

double shape_difference(const Frame& a, const Frame& b) {
  const Rgb ma = a.mean();
  const Rgb mb = b.mean();
  // If a is b plus 10 everywhere, the offset is 10 and every term below cancels to 0.
  const double offset[3] = {ma.r - mb.r, ma.g - mb.g, ma.b - mb.b};
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i)
    sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]) - offset[i % 3]);
  return a.rgb.empty() ? 0 : sum / a.rgb.size();
}

long changed_pixels(const Frame& a, const Frame& b, int tolerance) {
  long count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      int worst = 0;
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])));
      if (worst > tolerance) ++count;
    }
  return count;
}

double detail(const Frame& frame, Region r) {
  double sum = 0;
  long count = 0;
  // A row of w pixels gives w - 1 pairs, so the right-hand neighbour stays inside the region.
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x + 1 < r.x1; ++x)
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(int(frame.pixel(x + 1, y)[c]) - int(frame.pixel(x, y)[c]));
        ++count;
      }
  return count ? sum / count : 0;
}

double mean_level(const Frame& frame, Region r) {
  const Rgb m = frame.mean(r.x0, r.y0, r.x1, r.y1);
  return (m.r + m.g + m.b) / 3;
}

double mean_brightest(const Frame& frame, Region r) {
  double sum = 0;
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const unsigned char* p = frame.pixel(x, y);
      // The maximum is taken before averaging, so pure red counts as 255 here but as 85 in
      // mean_level.
      sum += std::max({p[0], p[1], p[2]});
      ++count;
    }
  return count ? sum / count : 0;
}

int min_channel(const Frame& frame) {
  return frame.rgb.empty() ? 0 : *std::min_element(frame.rgb.begin(), frame.rgb.end());
}

long lit_pixels(const Frame& frame, int threshold, Region r) {
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const unsigned char* p = frame.pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) > threshold) ++count;
    }
  return count;
}
