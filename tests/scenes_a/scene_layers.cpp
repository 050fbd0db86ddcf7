/*
 * Isolates the light that chosen textures add to a scene by subtracting a second drawing with them
 * black, and supplies pixel counts and frame differences for judging such layers.
 */
#include "scenes_a/scene_layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

Frame layer_of(Scene scene, float t, GLuint* const* slots, int slot_count) {
  Frame with = draw_scene(scene, t);
  Frame without;
  {
    // The swaps last only for this block, around the second drawing; at most four slots are
    // blackened.
    std::unique_ptr<SwappedTexture> swaps[4];
    for (int i = 0; i < slot_count && i < 4; ++i)
      swaps[i] = std::make_unique<SwappedTexture>(*slots[i], 0);
    without = draw_scene(scene, t);
  }
  // Subtracting only where the first byte is larger stops unsigned wrap-around: 40 less 50 gives
  // 0, not 246.
  for (size_t i = 0; i < with.rgb.size(); ++i)
    with.rgb[i] = with.rgb[i] > without.rgb[i] ? with.rgb[i] - without.rgb[i] : 0;
  return with;
}

long lit_pixels(const Frame& frame, int threshold, int x0, int y0, int x1, int y1) {
  long count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = frame.pixel(x, y);
      if (p[0] > threshold || p[1] > threshold || p[2] > threshold) ++count;
    }
  return count;
}

double mean_difference(const Frame& a, const Frame& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return a.rgb.empty() ? 0 : sum / a.rgb.size();
}

double shape_difference(const Frame& a, const Frame& b) {
  const Rgb ma = a.mean();
  const Rgb mb = b.mean();
  const double offset[3] = {ma.r - mb.r, ma.g - mb.g, ma.b - mb.b};
  double sum = 0;
  // A flash adding 20 everywhere makes the offset 20, so each term cancels to 0 unless bytes
  // clipped at 255.
  for (size_t i = 0; i < a.rgb.size(); ++i)
    sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]) - offset[i % 3]);
  return a.rgb.empty() ? 0 : sum / a.rgb.size();
}
