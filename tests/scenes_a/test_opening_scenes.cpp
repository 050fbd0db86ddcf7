// The smoke sphere, the cube shell and the frame tunnel, drawn headless with the real assets.
// Most checks isolate one layer (a title band, the captions, the sprites, an overlay) by
// drawing the frame again with that layer's texture made black.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "scenes_a/scene_layers.h"

namespace {

// Screen y of the top-down unit square (0 at the top) to a bottom-up pixel row.
int row_of(double y) {
  return static_cast<int>(std::lround(480 * (1 - y)));
}

std::string frame_name(const char* scene, float t) {
  char name[64];
  snprintf(name, sizeof name, "%s_t%.4f", scene, t);
  return name;
}

class OpeningScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
};

// ---- smoke sphere ----

Frame title_layer(float t) {
  GLuint* const slots[] = {&tex_kpadcv, &tex_fa2wab};
  return layer_of(scene_smoke_sphere, t, slots, 2);
}

TEST_F(OpeningScenes, SmokeSphereOpensOnTheShellWithNoTitleBand) {
  const Frame frame = draw_scene(scene_smoke_sphere, 0, "smoke_sphere_t0");
  // The shell under the plasma is bright around the centre of the screen.
  EXPECT_GT(frame.mean(160, 120, 480, 360).r, 20);
  EXPECT_EQ(lit_pixels(title_layer(0), 0), 0);
}

struct BandCase {
  float t;
  double top;      // screen extent of the band, top-down unit square
  double bottom;   // (top == bottom: no band at all)
  bool zoom_echo;  // the zooming echo spreads light beyond the band
};

class SmokeSphereBands : public OpeningScenes, public ::testing::WithParamInterface<BandCase> {};

// Each band lies centred on the screen at twice its texture height; where windows meet at an
// open end and between the groups no band is drawn; the zoom echo reaches beyond its band.
TEST_P(SmokeSphereBands, TitleBandsSitWhereTheirWindowsPutThem) {
  const BandCase c = GetParam();
  const Frame layer = title_layer(c.t);
  save_frame(layer, frame_name("smoke_sphere_bands", c.t));
  if (c.top == c.bottom) {
    EXPECT_EQ(lit_pixels(layer, 0), 0) << "t = " << c.t;
    return;
  }
  const int upper = row_of(c.top) + 2;  // bottom-up rows: the band's top edge is the upper row
  const int lower = row_of(c.bottom) - 2;
  EXPECT_GT(lit_pixels(layer, 8, 0, lower, 640, upper), 500) << "t = " << c.t;
  const long outside =
      lit_pixels(layer, 8, 0, 0, 640, lower) + lit_pixels(layer, 8, 0, upper, 640, 480);
  if (c.zoom_echo)
    EXPECT_GT(outside, 500) << "t = " << c.t;
  else
    EXPECT_EQ(outside, 0) << "t = " << c.t;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SmokeSphereBands,
    ::testing::Values(BandCase{0.2f, 0.25, 0.75, false},     // row 1, sharp
                      BandCase{1.2f, 0.125, 0.875, false},   // main title arriving
                      BandCase{1.25f, 0, 0, false},          // rows 5 and 6 meet: neither draws
                      BandCase{1.3f, 0.125, 0.875, true},    // still, with zoom echo A
                      BandCase{1.675f, 0, 0, false},         // gap between the two atlases
                      BandCase{1.76f, 0.375, 0.625, false},  // first "fa2wab.jpg" band
                      BandCase{3.0f, 0, 0, false},           // rows 13 and 14 meet
                      BandCase{3.3f, 0.25, 0.75, true},      // still, with zoom echo B
                      BandCase{5.0f, 0, 0, false}));         // no band until 7.625

struct CaptionCase {
  float t;
  bool shown;
};

class SmokeSphereCaptions : public OpeningScenes,
                            public ::testing::WithParamInterface<CaptionCase> {};

// Caption groups appear strictly inside 4.5..5, 5.25..6 and 6.5..7.25 and vanish together at
// the end of each; the lines stay in the lower half of the screen (y 0.5 to 0.9).
TEST_P(SmokeSphereCaptions, CaptionGroupsShowInsideTheirWindows) {
  const CaptionCase c = GetParam();
  GLuint* const slots[] = {&tex_alkutxt, &tex_alkutxt2};
  const Frame layer = layer_of(scene_smoke_sphere, c.t, slots, 2);
  save_frame(layer, frame_name("smoke_sphere_captions", c.t));
  if (!c.shown) {
    EXPECT_EQ(lit_pixels(layer, 0), 0) << "t = " << c.t;
    return;
  }
  EXPECT_GT(lit_pixels(layer, 8, 0, row_of(0.9) - 1, 640, row_of(0.5) + 1), 200) << "t = " << c.t;
  EXPECT_EQ(lit_pixels(layer, 8, 0, 0, 640, row_of(0.9) - 1), 0) << "t = " << c.t;
  EXPECT_EQ(lit_pixels(layer, 8, 0, row_of(0.5) + 1, 640, 480), 0) << "t = " << c.t;
}

INSTANTIATE_TEST_SUITE_P(Groups, SmokeSphereCaptions,
                         ::testing::Values(CaptionCase{4.5f, false}, CaptionCase{4.75f, true},
                                           CaptionCase{5.0f, false}, CaptionCase{5.5f, true},
                                           CaptionCase{6.0f, false}, CaptionCase{6.75f, true},
                                           CaptionCase{7.25f, false}));

// No sprites before t = 2; from 2 on three sprites of "text1.jpg". Their texture window shakes
// from frame to frame during 0.275..0.35 of each unit and holds still after 0.35.
TEST_F(OpeningScenes, SmokeSphereSpritesStartAtTwoAndShakeOnlyInTheirWindow) {
  EXPECT_EQ(lit_pixels(layer_of(scene_smoke_sphere, 1.99f, tex_text1), 0), 0);
  const Frame first = layer_of(scene_smoke_sphere, 2.0f, tex_text1);
  save_frame(first, "smoke_sphere_sprites_t2");
  EXPECT_GT(lit_pixels(first, 8), 500);

  if (!texture_has_image(tex_text1)) GTEST_SKIP() << "text1.jpg missing: the window is invisible";
  const float step = 1.0f / 1024;
  const double shaking = mean_difference(layer_of(scene_smoke_sphere, 2.3f, tex_text1),
                                         layer_of(scene_smoke_sphere, 2.3f + step, tex_text1));
  const double resting = mean_difference(layer_of(scene_smoke_sphere, 2.6f, tex_text1),
                                         layer_of(scene_smoke_sphere, 2.6f + step, tex_text1));
  EXPECT_GT(shaking, 4 * resting + 0.5) << "shaking " << shaking << ", resting " << resting;
}

// From 7.5 the grain darkens the picture, black by the end of the scene.
TEST_F(OpeningScenes, SmokeSphereFadesThroughGrainToBlack) {
  const double before = draw_scene(scene_smoke_sphere, 7.45f).mean().r;
  const double early = draw_scene(scene_smoke_sphere, 7.55f, "smoke_sphere_t7.55").mean().r;
  const double middle = draw_scene(scene_smoke_sphere, 7.75f, "smoke_sphere_t7.75").mean().r;
  const double late = draw_scene(scene_smoke_sphere, 7.95f).mean().r;
  EXPECT_GT(before, early);
  EXPECT_GT(early, middle);
  EXPECT_GT(middle, late);
  EXPECT_EQ(draw_scene(scene_smoke_sphere, 7.999f).max_channel(0, 0, 640, 480), 0);
}

// ---- cube shell ----

// At t = 0 the grain is black, so the lattice and the flash vanish; only the band drawn after
// the grain shows, across the middle half of the screen.
TEST_F(OpeningScenes, CubeShellStartsWithTheBandOnBlack) {
  const Frame frame = draw_scene(scene_cube_shell, 0, "cube_shell_t0");
  const int upper = row_of(0.25) + 2;
  const int lower = row_of(0.75) - 2;
  EXPECT_EQ(frame.max_channel(0, 0, 640, lower), 0);
  EXPECT_EQ(frame.max_channel(0, upper, 640, 480), 0);
  EXPECT_GT(lit_pixels(frame, 8, 0, lower, 640, upper), 500);
}

// The lattice itself shows once the grain has cleared.
TEST_F(OpeningScenes, CubeShellShowsTheLatticeAfterTheGrain) {
  const Frame frame = draw_scene(scene_cube_shell, 0.6f, "cube_shell_t0.6");
  EXPECT_GT(lit_pixels(frame, 16), 640 * 480 / 10);
}

// The view direction moves continuously within each eighth of a unit and jumps at every
// multiple of 1/8 (where the pushed-out cubes change too).
TEST_F(OpeningScenes, CubeShellViewJumpsOnEighthsOnly) {
  const float step = 1.0f / 512;
  for (float jump : {0.625f, 1.25f}) {
    const double across = shape_difference(draw_scene(scene_cube_shell, jump - step),
                                           draw_scene(scene_cube_shell, jump));
    const double within = shape_difference(draw_scene(scene_cube_shell, jump - 3 * step),
                                           draw_scene(scene_cube_shell, jump - 2 * step));
    EXPECT_GT(across, 3 * within) << "jump at " << jump << ": " << across << " vs " << within;
  }
}

// "aeaeni.jpg" is screened in strictly after t = 1, at (t - 1)^3.
TEST_F(OpeningScenes, CubeShellOverlayRisesFromOne) {
  EXPECT_EQ(lit_pixels(layer_of(scene_cube_shell, 1.0f, tex_aeaeni), 0), 0);
  double last = 0;
  for (float t : {1.25f, 1.5f, 1.9f}) {
    const Frame layer = layer_of(scene_cube_shell, t, tex_aeaeni);
    save_frame(layer, frame_name("cube_shell_overlay", t));
    const double level = layer.mean().r + layer.mean().g + layer.mean().b;
    EXPECT_GT(level, last) << "t = " << t;
    last = level;
  }
  EXPECT_GT(last, 5);
}

// ---- frame tunnel ----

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

}  // namespace
