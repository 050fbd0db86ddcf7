// The frame tunnel, drawn headless with the real assets and with a fixture sphere map.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "assets/textures.h"
#include "measures.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"

namespace {

class OpeningScenes : public SceneTest {};

// The background with the frames multiplying by white, i.e. invisible (while their colour is
// still white, t < 1).
Frame tunnel_background(float t) {
  SwappedTexture white(tex_crysenvi, 255);
  return draw_scene(scene_frame_tunnel, t);
}

// The tunnel drawn with a fixture sphere map: red in its 4x4 centre texels, blue elsewhere.
Frame tunnel_with_red_centre(float t) {
  static unsigned char texels[256 * 256 * 4];
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool centre = x >= 126 && x < 130 && y >= 126 && y < 130;
      unsigned char* p = texels + (y * 256 + x) * 4;
      p[0] = centre ? 255 : 0;
      p[1] = 0;
      p[2] = centre ? 0 : 255;
      p[3] = 255;
    }
  SwappedTexture fixture(tex_crysenvi, 256, 256, texels);
  return draw_scene(scene_frame_tunnel, t);
}

// Over the pixels the frames cover (their green, which the fixture map lacks, drops to the
// flash alone), how much of the background's red and blue survive.
struct Survival {
  long covered = 0;
  double red = 0;
  double blue = 0;
};

Survival colour_survival(const Frame& frame, const Frame& background) {
  Survival s;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const unsigned char* f = frame.pixel(x, y);
      const unsigned char* b = background.pixel(x, y);
      if (b[0] < 60 || b[1] < 60 || b[2] < 60 || f[1] > 8) continue;
      ++s.covered;
      s.red += double(f[0]) / b[0];
      s.blue += double(f[2]) / b[2];
    }
  if (s.covered > 0) s.red /= s.covered, s.blue /= s.covered;
  return s;
}

// At t = 0 the sphere-map window is one point, the centre of the texture, so the frames take
// its colour alone; by t = 0.5 the window spans a tenth of the texture beside the centre.
TEST_F(OpeningScenes, FrameTunnelStartsWithOneTexelColourOnTheFrames) {
  const Survival start = colour_survival(tunnel_with_red_centre(0), tunnel_background(0));
  ASSERT_GT(start.covered, 640 * 480 / 50) << "the frames hardly show";
  EXPECT_GT(start.red, 0.9);
  EXPECT_LT(start.blue, 0.05);

  const Survival later = colour_survival(tunnel_with_red_centre(0.5f), tunnel_background(0.5f));
  ASSERT_GT(later.covered, 640 * 480 / 50);
  EXPECT_LT(later.red, 0.5);
}

// As t approaches 1.5 the frames turn black: black shapes cut into the picture.
TEST_F(OpeningScenes, FrameTunnelFramesTurnBlackAtTheEnd) {
  const Frame frame = draw_scene(scene_frame_tunnel, 1.49f, "frame_tunnel_t1.49");
  const Frame background = tunnel_background(0);
  long dark = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const unsigned char* f = frame.pixel(x, y);
      const unsigned char* b = background.pixel(x, y);
      if (b[0] + b[1] + b[2] > 240 && f[0] + f[1] + f[2] < 0.1 * (b[0] + b[1] + b[2]) + 30) ++dark;
    }
  EXPECT_GT(dark, 640 * 480 / 50);
}

// The picture reads through the frames: multiplied onto "aeaeni.jpg" two to four at a time
// through the light glass window of "crysenvi.jpg", the rings darken it as tinted panes but
// leave most of it above a quarter grey (mid-beat frames, before the fade).
TEST_F(OpeningScenes, ThePictureReadsThroughTheFrames) {
  if (!texture_has_image(tex_crysenvi) || !texture_has_image(tex_aeaeni))
    GTEST_SKIP() << "crysenvi.jpg or aeaeni.jpg missing";
  std::vector<double> lit, kept;
  for (float t = 0.125f; t < 1; t += 0.125f) {
    const Frame frame = draw_scene(scene_frame_tunnel, t, frame_name("frame_tunnel_glass", t));
    lit.push_back(measure_exposure(frame.rgb.data(), frame.rgb.size() / 3).lit);
    kept.push_back(mean_level(frame) / mean_level(tunnel_background(t)));
  }
  RecordProperty("median_lit", std::to_string(quantile(lit, 0.5)));
  EXPECT_GE(quantile(lit, 0.5), 0.6);
  for (double k : kept) {
    EXPECT_LT(k, 0.95) << "the frames darken the picture";
    EXPECT_GT(k, 0.5) << "the frames let the picture through";
  }
}

}  // namespace
