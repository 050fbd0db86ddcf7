// Screen overlays drawn headless over small fixture pictures.
#include "toolkit/overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "assets/generators.h"
#include "assets/textures.h"
#include "support/case_names.h"
#include "toolkit/gl_scene.h"

using namespace toolkit_test;

namespace {

// Draws the screen overlays (flash, grain, caption line, strip echo and tiles) into a 640x480
// window and compares the pixels read back with values worked out by hand. The fixture skips a
// test without a context, resets the GL state and makes sure the noise texture has a name; the
// parameterised suites build on it. Caption and tile textures reach the drawing code through
// globals, so a test must fill those before it draws, while the strip echo takes its texture as an
// argument. Frame rows count from the bottom, whereas overlay positions count from the top, which
// is why many checks flip y.
class Overlays : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
    reset_gl();
    // The name is made once and then kept, as no test deletes it; later tests reuse the same
    // texture object.
    if (noise_texture == 0) glGenTextures(1, &noise_texture);
  }

  static void clear_to(int grey) {
    glClearColor(grey / 255.0f, grey / 255.0f, grey / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

// ---- flash ----

struct FlashCase {
  float t, rate, amount;
  int background;
  // What the flash adds at full scale, before the sum with the background is capped at 255.
  double added;  // 0..255
};

std::ostream& operator<<(std::ostream& out, const FlashCase& c) {
  return out << "t " << shortest(c.t) << " rate " << shortest(c.rate) << " amount "
             << shortest(c.amount) << " on " << c.background;
}

class Flash : public Overlays, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(Flash, AddsAmountDecayingWithTheFifthPowerOfThePhase) {
  const FlashCase& c = GetParam();
  clear_to(c.background);
  // A colour other than white, so that the check for white at the end can only pass if the flash
  // replaced it.
  glColor3f(0.2f, 0.3f, 0.4f);  // the flash sets its own colour
  draw_flash(c.t, c.rate, c.amount);
  const Frame frame = read_frame();
  const Rgb mean = frame.mean();
  // The margin of 1.01 allows one 8-bit step of rounding. For the case on background 50 the sum is
  // 50 + 102 = 152.
  EXPECT_NEAR(mean.r, std::fmin(255, c.background + c.added), 1.01);
  EXPECT_NEAR(mean.b, std::fmin(255, c.background + c.added), 1.01);
  // Uniform over the whole window.
  EXPECT_EQ(frame.max_channel(0, 0, 640, 480), int(std::lround(mean.r)));
  // Red, green and blue must be left at 1 even for the cases with amount 0.4, so the amount does
  // not travel in these channels.
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0], 1);
  EXPECT_EQ(colour[1], 1);
  EXPECT_EQ(colour[2], 1);
}

// The added value is 255 * amount * (1 - phase)^5, where phase is the fraction of t * rate. For t
// 0.03125 at rate 8 the phase is 0.25, which gives 255 * 0.75^5, about 60.5. For t -0.5 the
// product is -4, a whole number, so the flash is at its peak.
INSTANTIATE_TEST_SUITE_P(
    Phases, Flash,
    ::testing::Values(FlashCase{0, 8, 1, 0, 255},                // start of a period: amount
                      FlashCase{0, 8, 0.4f, 0, 0.4 * 255},       // scene amount
                      FlashCase{0.0625f, 8, 1, 0, 255 / 32.0},   // half way: amount / 32
                      FlashCase{0.25f, 8, 0.4f, 50, 0.4 * 255},  // every eighth, added on top
                      FlashCase{-0.5f, 8, 1, 0, 255},            // negative times flash too
                      FlashCase{0.125f, 4, 1, 0, 255 / 32.0},    // rate 4: period a quarter
                      FlashCase{0.03125f, 8, 1, 0, 255 * 0.2373046875}),  // 0.75^5
    PrintedName());

// ---- grain ----

TEST_F(Overlays, GrainWithDarknessZeroLeavesThePictureAndOneMakesItBlack) {
  clear_to(128);
  // A coloured patch beside the grey makes the comparison cover unequal channels as well.
  fill_pixels(100, 100, 300, 300, {200, 50, 10});
  const Frame before = read_frame();
  draw_grain(1, 0);
  const Frame light = read_frame();
  // Exact equality over the whole frame, with no rounding margin. It also means the second grain
  // starts from the untouched picture.
  EXPECT_EQ(light.rgb, before.rgb);
  draw_grain(1, 1);
  const Frame dark = read_frame();
  EXPECT_EQ(dark.max_channel(0, 0, 640, 480), 0);
}

// No seed is set, so the shift of the noise depends on the rand state left by earlier code; the
// margins below have to hold for whatever shift comes up.
TEST_F(Overlays, GrainAtBaseDarknessDarkensSomePixelsAndKeepsOthers) {
  clear_to(200);
  draw_grain(1, 0.5f);
  const Frame frame = read_frame();
  save_frame(frame, "overlay_grain_half");
  // The base noise is a quarter black, a quarter grey ramp and half white.
  int black = 0, kept = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int v = frame.pixel(x, y)[0];
      // Ramp pixels that are darkened only partly fall in neither count, so the two shares need
      // not add up to 1.
      black += v == 0;
      kept += v == 200;
    }
  EXPECT_NEAR(black / (640.0 * 480), 0.25, 0.05);
  EXPECT_NEAR(kept / (640.0 * 480), 0.5, 0.05);
}

TEST_F(Overlays, GrainTakesThreeRandValuesAndRefillsTheNoiseEvenWithoutScale) {
  for (float scale : {1.0f, 0.0f, -2.0f}) {
    // Seeding twice with the same number replays the sequence: the first run records four values,
    // the second is consumed by the grain. If the next value afterwards is the fourth, exactly
    // three were taken.
    srand(77);
    int expected[4];
    for (int& v : expected) v = rand();
    srand(77);
    clear_to(90);
    draw_grain(scale, 1);
    EXPECT_EQ(rand(), expected[3]) << "scale " << scale;
    // The noise is shifted by the three values in z, y, x order, each scaled into 0..0.1.
    const auto shift = current_matrix(GL_TEXTURE_MATRIX);
    // Elements 12, 13 and 14 of a column-major matrix are the x, y and z translation. A rand value
    // of 2147483647 gives 0.1. The product is formed in double and rounded to float once. As each
    // pass repeats the seed, the matrix must be set afresh; a shift added to the previous one
    // would fail from the second pass on.
    EXPECT_FLOAT_EQ(shift[14], float(expected[0] * double(4.6566129e-11f)));
    EXPECT_FLOAT_EQ(shift[13], float(expected[1] * double(4.6566129e-11f)));
    EXPECT_FLOAT_EQ(shift[12], float(expected[2] * double(4.6566129e-11f)));
    // The noise texture holds the fresh, all-black fill.
    int width = 0, height = 0;
    const std::vector<unsigned char> noise = read_texture(noise_texture, &width, &height);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    int lit = 0;
    // Darkness 1 turns the whole fill black, so a single nonzero byte is a failure.
    for (unsigned char v : noise) lit += v != 0;
    EXPECT_EQ(lit, 0);
    const Frame frame = read_frame();
    if (scale > 0)
      EXPECT_EQ(frame.max_channel(0, 0, 640, 480), 0);
    else
      EXPECT_EQ(frame.mean().r, 90) << "no layer without a positive scale";
  }
}

// ---- caption lines ----

// Caption atlas fixture: 2 columns x 8 rows of cells, each 4x4 texels of its own colour.
Colour caption_cell_colour(int atlas, int column, int row) {
  // Red tells the row (15 to 225), green the column and blue the atlas, so the channel that is off
  // shows which part of the cell choice went wrong.
  return {15 + 30 * row, column ? 200 : 60, atlas ? 220 : 40};
}
GLuint make_caption_atlas(int atlas) {
  // Texels go in row by row from row 0, three bytes each, 768 in all; dividing by 4 maps a texel
  // to its cell.
  std::vector<unsigned char> rgb;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 8; ++x)
      for (int v : caption_cell_colour(atlas, x / 4, y / 4)) rgb.push_back((unsigned char)v);
  return make_texture(8, 32, rgb);
}

struct LineCase {
  int line;
  int atlas, column, row;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) {
  return out << "line " << c.line;
}

class CaptionLine : public Overlays, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CaptionLine, ShowsItsCellOfTheRightAtlas) {
  const LineCase& c = GetParam();
  tex_alkutxt = make_caption_atlas(0);
  tex_alkutxt2 = make_caption_atlas(1);
  // The caption is tinted by the current colour, so white is needed to see the cell colours
  // unchanged.
  glColor3f(1, 1, 1);
  draw_text_line(0, c.line, 0.5f, 0.4f);
  const Frame frame = read_frame();
  // x0 = 2.1 * 0.5 - 1 = 0.05, width 0.3; y from 0.4 to 0.5 down from the top.
  const Rgb inside = frame.mean(40, 245, 215, 285);
  const Colour expected = caption_cell_colour(c.atlas, c.column, c.row);
  EXPECT_NEAR(inside.r, expected[0], 1);
  EXPECT_NEAR(inside.g, expected[1], 1);
  EXPECT_NEAR(inside.b, expected[2], 1);
  // In pixels the line covers x 32 to 224 (0.05 and 0.35 of 640) and, from the bottom, y 240 to
  // 288. The black areas start about two pixels or more beyond those edges.
  EXPECT_EQ(frame.max_channel(0, 0, 640, 238), 0);
  EXPECT_EQ(frame.max_channel(0, 290, 640, 480), 0);
  EXPECT_EQ(frame.max_channel(230, 0, 640, 480), 0);
  // Deleting leaves the old names in the globals, so the next test that draws a caption has to
  // make its atlases first.
  glDeleteTextures(1, &tex_alkutxt);
  glDeleteTextures(1, &tex_alkutxt2);
}

INSTANTIATE_TEST_SUITE_P(Lines, CaptionLine,
                         ::testing::Values(LineCase{0, 0, 0, 0}, LineCase{7, 0, 0, 7},
                                           LineCase{8, 0, 1, 0}, LineCase{9, 0, 1, 1},
                                           LineCase{15, 0, 1, 7}, LineCase{16, 1, 0, 0},
                                           LineCase{21, 1, 0, 5}, LineCase{31, 1, 1, 7}),
                         PrintedName());

TEST_F(Overlays, CaptionLineWidensFromItsLeftEdgeInTheCallersColour) {
  tex_alkutxt = make_caption_atlas(0);
  tex_alkutxt2 = make_caption_atlas(1);
  // stretch 2: width 3 (0.05 * 2 + 0.1) = 0.6; x = 0.2: left at 2.1 * 0.2 - 1 = -0.58, so the
  // line spans -0.58 .. 0.02 and only its right end shows.
  glColor3f(0.5f, 0.5f, 0.5f);
  draw_text_line(2, 3, 0.2f, 0.0f);
  Frame frame = read_frame();
  EXPECT_NEAR(frame.mean(0, 436, 12, 478).r, (15 + 30 * 3) * 0.5, 1);
  EXPECT_EQ(frame.max_channel(14, 0, 640, 480), 0);
  // stretch 0 at x = 0.6: 0.26 .. 0.56 across, from 0.7 to 0.8 down.
  reset_gl();
  glColor3f(1, 1, 1);
  draw_text_line(0, 3, 0.6f, 0.7f);
  frame = read_frame();
  save_frame(frame, "overlay_caption_line");
  // Red 105 passes only if the colour is full white; the half grey used before would give about
  // 52. The line lies at x 166 to 358 and y 96 to 144 from the bottom.
  EXPECT_GT(frame.mean(170, 100, 355, 140).r, 100);
  EXPECT_EQ(frame.max_channel(0, 0, 163, 480), 0);
  EXPECT_EQ(frame.max_channel(362, 0, 640, 480), 0);
  EXPECT_EQ(frame.max_channel(0, 147, 640, 480), 0);
  EXPECT_EQ(frame.max_channel(0, 0, 640, 93), 0);
  glDeleteTextures(1, &tex_alkutxt);
  glDeleteTextures(1, &tex_alkutxt2);
}

// ---- strip echo ----

// 8x8: rows 0..3 (upper half of the picture, t < 0.5) one grey-red, rows 4..7 a grey-green;
// columns 0..3 and 4..7 differ slightly in blue.
GLuint make_strip_texture() {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Red and green tell the upper half from the lower, blue the left from the right, so a
      // flipped or mirrored echo changes the sampled colours.
      const Colour c = y < 4 ? Colour{100, 20, x < 4 ? 30 : 60} : Colour{20, 100, x < 4 ? 30 : 60};
      for (int v : c) rgb.push_back((unsigned char)v);
    }
  return make_texture(8, 8, rgb);
}

TEST_F(Overlays, StripEchoShowsTheBandUprightAtTwiceItsHeight) {
  const GLuint texture = make_strip_texture();
  // Band t 0.25..0.75 centred at twice its height: screen 0..1, upper half from rows 2..3.
  draw_strip_echo(0, 0, 0.25f, 0.75f, 1, texture);
  const Frame frame = read_frame();
  save_frame(frame, "overlay_strip_echo_upright");
  // Row 400 from the bottom is 80 / 480 = 0.17 down the screen, so t = 0.25 + 0.17 * 0.5 = 0.33,
  // texel row 2. Row 80 gives t = 0.67, row 5, in the green half.
  EXPECT_TRUE(near_colour(pixel_colour(frame, 100, 400), {100, 20, 30}, 1));
  EXPECT_TRUE(near_colour(pixel_colour(frame, 500, 400), {100, 20, 60}, 1));
  EXPECT_TRUE(near_colour(pixel_colour(frame, 100, 80), {20, 100, 30}, 1));
  glDeleteTextures(1, &texture);
}

TEST_F(Overlays, StripEchoClampsBrightnessAndNegativeSpreads) {
  const GLuint texture = make_strip_texture();
  // Each call starts from a reset state and a background of 10, so whole frames can be compared
  // and additions show as an offset from 10.
  auto draw = [&](float sx, float sy, float brightness) {
    reset_gl();
    clear_to(10);
    draw_strip_echo(sx, sy, 0.1f, 0.35f, brightness, texture);
    return read_frame();
  };
  const Frame plain = draw(0, 0, 1);
  // The band: 0.5 - 0.25 .. 0.5 + 0.25 down the screen, the ten copies adding the texture.
  EXPECT_TRUE(near_colour(pixel_colour(plain, 320, 240), {110, 30, 70}, 2));
  EXPECT_EQ(plain.max_channel(0, 0, 640, 118), 10);
  EXPECT_EQ(plain.max_channel(0, 362, 640, 480), 10);
  // Brightness above 1 acts as 1 and a negative spread as 0, so these frames must match the plain
  // one byte for byte.
  EXPECT_EQ(draw(0, 0, 3).rgb, plain.rgb);
  EXPECT_EQ(draw(-0.2f, 0, 1).rgb, plain.rgb);
  EXPECT_EQ(draw(0, -0.05f, 1).rgb, plain.rgb);
  EXPECT_EQ(draw(-1, -1, 7).rgb, plain.rgb);
  const Frame dim = draw(0, 0, 0.5f);
  EXPECT_TRUE(near_colour(pixel_colour(dim, 320, 240), {60, 20, 40}, 2));
  EXPECT_EQ(draw(0, 0, -1).max_channel(0, 0, 640, 480), 10);
  // A positive vertical spread smears the band outward, fainter with distance.
  const Frame smeared = draw(0, 0.02f, 1);
  save_frame(smeared, "overlay_strip_echo_smeared");
  // The unsmeared band starts 120 pixels from the top, so the samples lie 10 and 60 pixels outside
  // it.
  const int near_band = smeared.pixel(320, 480 - 110)[0];
  const int far_out = smeared.pixel(320, 480 - 60)[0];
  EXPECT_GT(near_band, far_out);
  EXPECT_GT(far_out, 10);
  glDeleteTextures(1, &texture);
}

// ---- tiles ----

// Expected texel colour of an 8x8 texel-grid atlas at texture coordinate (s, t).
Colour grid_texel(double s, double t) {
  // Subtracting the floor wraps the coordinate as a repeating texture does: 4.335 becomes 0.335,
  // and times 8 picks texel 2.
  const double fs = s - std::floor(s), ft = t - std::floor(t);
  return texel_colour(int(fs * 8), int(ft * 8));
}

// Window pixel (bottom-up) of screen point (x across, y down) in the unit square.
Colour pixel_at(const Frame& frame, double x, double y) {
  return pixel_colour(frame, int(x * 640), int((1 - y) * 480));
}

struct TileCase {
  const char* name;
  bool style;  // draw_style_tile, else draw_text_tile
  float t;
  int divisions;
  // The expected index is 8 * t rounded to the nearest whole number, whatever the divisions:
  // 0.0624 gives 0.4992 and tile 0, 0.0625 gives 0.5 and tile 1, and 0.7 gives 5.6 and tile 6.
  int tile;  // expected tile index
};

std::ostream& operator<<(std::ostream& out, const TileCase& c) {
  return out << c.name;
}

class Tile : public Overlays, public ::testing::WithParamInterface<TileCase> {};

TEST_P(Tile, ShowsTheWindowOfItsTileIndex) {
  const TileCase& c = GetParam();
  const GLuint atlas = make_texel_grid_texture();
  if (c.style)
    tex_3dstylee = atlas;
  else
    tex_text1 = atlas;
  const float brightness = 1;
  if (c.style)
    draw_style_tile(c.t, brightness);
  else
    draw_text_tile(c.t, c.divisions, brightness);
  const Frame frame = read_frame();
  const double k = c.tile;
  const double zoom = c.style ? 0.25 : 1.0 / c.divisions;
  // Both kinds jump by 0.7 in s and 0.4 in t per tile, but the slow scroll of 0.1 * t runs along s
  // for text and along t for style.
  const double s_shift = c.style ? 0.7 * k : 0.1 * c.t + 0.7 * k;
  const double t_shift = c.style ? 0.1 * c.t + 0.4 * k : 0.4 * k;
  for (double x : {0.13, 0.41, 0.77})
    for (double y : {0.11, 0.46, 0.83}) {
      // For text_later at x 0.13, s = 0.5 * 0.13 + 0.07 + 4.2 = 4.335. Both y and the texture's t
      // grow downward, so no flip is needed here; pixel_at does it for the frame.
      const Colour want = grid_texel(zoom * x + s_shift, zoom * y + t_shift);
      const Colour got = pixel_at(frame, x, y);
      EXPECT_TRUE(near_colour(got, want, 1)) << "at " << x << "," << y << " got " << got[0] << ","
                                             << got[1] << " want " << want[0] << "," << want[1];
    }
  glDeleteTextures(1, &atlas);
}

INSTANTIATE_TEST_SUITE_P(Indices, Tile,
                         ::testing::Values(TileCase{"text_first", false, 0.0f, 8, 0},
                                           TileCase{"text_before_switch", false, 0.0624f, 8, 0},
                                           TileCase{"text_at_switch", false, 0.0625f, 8, 1},
                                           TileCase{"text_quarter", false, 0.0625f, 4, 1},
                                           TileCase{"text_later", false, 0.7f, 2, 6},
                                           TileCase{"style_before_switch", true, 0.0624f, 0, 0},
                                           TileCase{"style_at_switch", true, 0.0625f, 0, 1},
                                           TileCase{"style_later", true, 1.3f, 0, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overlays, TilesAddOverThePictureAndLeaveTheirStateToTheCaller) {
  const GLuint atlas = make_flat_texture({40, 40, 40});
  tex_3dstylee = atlas;
  tex_text1 = atlas;
  clear_to(100);
  // Switched on so that the later check proves the tile itself turns depth testing off.
  glEnable(GL_DEPTH_TEST);
  draw_style_tile(0.3f, 0.5f);
  Frame frame = read_frame();
  // Half of 40 is added to 100.
  EXPECT_NEAR(frame.mean().r, 120, 1);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLint bound = 0, src = 0, dst = 0, filter = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
  EXPECT_EQ(GLuint(bound), atlas);
  EXPECT_EQ(src, GL_ONE);
  EXPECT_EQ(dst, GL_ONE);
  EXPECT_EQ(filter, GL_NEAREST);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // The brightness is carried by the current colour, which scales the texture.
  EXPECT_EQ(colour[0], 0.5f);
  draw_text_tile(0.3f, 4, 1);
  frame = read_frame();
  // The frame is not cleared in between, so the full 40 lands on the 120 left by the style tile.
  EXPECT_NEAR(frame.mean().r, 160, 1);
  glDeleteTextures(1, &atlas);
}

TEST_F(Overlays, OverlaysOverATestPicture) {
  // A look at the layers together: a picture, a strip echo, a caption, grain and a flash.
  tex_alkutxt = make_caption_atlas(0);
  tex_alkutxt2 = make_caption_atlas(1);
  const GLuint strip = make_strip_texture();
  clear_to(30);
  fill_pixels(120, 80, 520, 400, {60, 90, 160});
  draw_strip_echo(0.01f, 0.01f, 0.0f, 0.2f, 0.8f, strip);
  // Set right before the caption, which is drawn in whatever colour is current.
  glColor3f(1, 1, 1);
  draw_text_line(1, 12, 0.3f, 0.1f);
  draw_grain(2, 0.3f);
  // The phase is 0.24, so the flash adds 255 * 0.4 * 0.76^5, about 26 levels. Nothing is asserted
  // in this test; the saved picture is its result.
  draw_flash(0.03f, 8, 0.4f);
  save_frame(read_frame(), "overlay_layers");
  glDeleteTextures(1, &strip);
  glDeleteTextures(1, &tex_alkutxt);
  glDeleteTextures(1, &tex_alkutxt2);
}

}  // namespace
