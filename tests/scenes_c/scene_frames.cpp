/*
 * Isolates one texture's contribution by drawing a scene with and without it, and measures
 * brightness and difference over frames or regions. The scene is drawn twice at the same t, so
 * state carried between drawings would show up as a false layer.
 */
#include "scenes_c/scene_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

void fill_black() {
  // Saves the viewport and clear colour so that the caller gets them back after the clear.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, 640, 480);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
}

Frame layer_of(Scene scene, float t, GLuint& slot, const std::string& name) {
  Frame with = draw_scene(scene, t);
  Frame without;
  {
    const FlatTexture black(slot, 0);
    without = draw_scene(scene, t);
  }
  for (size_t i = 0; i < with.rgb.size(); ++i)
    with.rgb[i] = with.rgb[i] > without.rgb[i] ? with.rgb[i] - without.rgb[i] : 0;
  // The saved picture is the isolated layer, not the full frame.
  if (!name.empty()) save_frame(with, name);
  return with;
}

double mean_level(const Frame& frame, int x0, int y0, int x1, int y1) {
  const Rgb m = frame.mean(x0, y0, x1, y1);
  return (m.r + m.g + m.b) / 3;
}

double mean_difference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1) {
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

int min_channel(const Frame& frame) {
  // For an empty frame min_element would return the end iterator, which must not be dereferenced.
  return frame.rgb.empty() ? 0 : *std::min_element(frame.rgb.begin(), frame.rgb.end());
}

long lit_pixels(const Frame& frame, int threshold) {
  long count = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const unsigned char* p = frame.pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) > threshold) ++count;
    }
  return count;
}
