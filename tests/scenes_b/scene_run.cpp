/*
 * Measures how far two frames differ and how detailed one is, working on 8-bit channels widened to
 * int so differences can go negative, and fills the colour buffer with a grey.
 */
#include "scenes_b/scene_run.h"

#include <algorithm>
#include <cstdlib>

double mean_abs_difference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  long count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c]));
        ++count;
      }
  return count ? sum / count : 0;
}

long changed_pixels(const Frame& a, const Frame& b, int tolerance) {
  long count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      // Channel differences of 3, 10 and 5 count the pixel once at tolerance 9 and not at 10.
      int worst = 0;
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])));
      if (worst > tolerance) ++count;
    }
  return count;
}

double detail(const Frame& frame, int x0, int y0, int x1, int y1) {
  double sum = 0;
  long count = 0;
  // Columns stop one short so that x + 1 stays inside the region; a one-column region gives 0.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x + 1 < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(int(frame.pixel(x + 1, y)[c]) - int(frame.pixel(x, y)[c]));
        ++count;
      }
  return count ? sum / count : 0;
}

void fill_colour_buffer(float grey) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, 640, 480);
  glClearColor(grey, grey, grey, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
}
