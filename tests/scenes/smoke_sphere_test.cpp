// The smoke sphere, drawn headless with the real assets. Most checks isolate one layer (a title
// band, the captions, the sprites) by drawing the frame again with that layer's texture made
// black.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/case_names.h"
#include "support/scene_fixture.h"
#include "words.h"

namespace {

class OpeningScenes : public SceneTest {};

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

std::ostream& operator<<(std::ostream& out, const BandCase& c) {
  return out << "t " << shortest(c.t);
}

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
  const int upper = screen_row(c.top) + 2;  // bottom-up rows: the band's top edge is the upper row
  const int lower = screen_row(c.bottom) - 2;
  EXPECT_GT(lit_pixels(layer, 8, {0, lower, 640, upper}), 500) << "t = " << c.t;
  const long outside =
      lit_pixels(layer, 8, {0, 0, 640, lower}) + lit_pixels(layer, 8, {0, upper, 640, 480});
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
                      BandCase{5.0f, 0, 0, false}),          // no band until 7.625
    PrintedName());

struct CaptionCase {
  float t;
  bool shown;
};

std::ostream& operator<<(std::ostream& out, const CaptionCase& c) {
  return out << "t " << shortest(c.t) << (c.shown ? " shown" : " hidden");
}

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
  EXPECT_GT(lit_pixels(layer, 8, {0, screen_row(0.9) - 1, 640, screen_row(0.5) + 1}), 200)
      << "t = " << c.t;
  EXPECT_EQ(lit_pixels(layer, 8, {0, 0, 640, screen_row(0.9) - 1}), 0) << "t = " << c.t;
  EXPECT_EQ(lit_pixels(layer, 8, {0, screen_row(0.5) + 1, 640, 480}), 0) << "t = " << c.t;
}

INSTANTIATE_TEST_SUITE_P(Groups, SmokeSphereCaptions,
                         ::testing::Values(CaptionCase{4.5f, false}, CaptionCase{4.75f, true},
                                           CaptionCase{5.0f, false}, CaptionCase{5.5f, true},
                                           CaptionCase{6.0f, false}, CaptionCase{6.75f, true},
                                           CaptionCase{7.25f, false}),
                         PrintedName());

// No sprites before t = 2; from 2 on three sprites of "text1.jpg". Their texture window shakes
// from frame to frame during 0.275..0.35 of each unit and holds still after 0.35.
TEST_F(OpeningScenes, SmokeSphereSpritesStartAtTwoAndShakeOnlyInTheirWindow) {
  EXPECT_EQ(lit_pixels(layer_of(scene_smoke_sphere, 1.99f, tex_text1), 0), 0);
  const Frame first = layer_of(scene_smoke_sphere, 2.0f, tex_text1);
  save_frame(first, "smoke_sphere_sprites_t2");
  EXPECT_GT(lit_pixels(first, 8), 500);

  if (!texture_has_image(tex_text1)) GTEST_SKIP() << "text1.jpg missing: the window is invisible";
  const float step = 1.0f / 1024;
  const double shaking = mean_abs_difference(layer_of(scene_smoke_sphere, 2.3f, tex_text1),
                                             layer_of(scene_smoke_sphere, 2.3f + step, tex_text1));
  const double resting = mean_abs_difference(layer_of(scene_smoke_sphere, 2.6f, tex_text1),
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

// The words read at their peak: over the dark air of the smoke, the white captions and the
// titles (the main title under its zoom echo too) stand at least 3:1 in luminance against the
// pixels around them. The sprites are left out (made black): where they land depends on how
// much of rand() the process has used before.
TEST_F(OpeningScenes, WordsStandOutFromTheSmoke) {
  if (!load_word_atlases(run_data_dir()))
    GTEST_SKIP() << "caption, title or greeting atlas missing";
  SwappedTexture no_sprites(tex_text1, 0);
  const std::vector<Word> words = words_on_screen();
  for (const Word& w : words) {
    if (w.kind == Word::greeting || w.peak >= 7.5) continue;  // the grain fade from 7.5
    const float t = static_cast<float>(w.peak);
    const Frame frame = draw_scene(scene_smoke_sphere, t);
    const WordContrast c = word_contrast(word_pixels(w, t, words), frame.rgb.data());
    EXPECT_GE(c.ratio, 3.0) << w.name << " at " << t;
    EXPECT_GT(c.text, c.surround) << w.name << " is added light";
  }
}

}  // namespace
