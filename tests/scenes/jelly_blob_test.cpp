// The jelly blob: the lead-in (blob fading up, streak dropping in from above, no text tile),
// the camera cut at t = 0.0625, the eye on the centre at t = 0.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "host/timeline.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"

namespace {

class JellyBlob : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
  static std::string name(const char* what, float t) {
    char text[64];
    std::snprintf(text, sizeof text, "jelly_blob_%s_t%.4f", what, t);
    return text;
  }
};

// Per channel a - b, clamped at 0: what a layer present in a and absent in b adds.
Frame layer(const Frame& a, const Frame& b) {
  Frame out = a;
  for (size_t i = 0; i < out.rgb.size(); ++i)
    out.rgb[i] = a.rgb[i] > b.rgb[i] ? static_cast<unsigned char>(a.rgb[i] - b.rgb[i]) : 0;
  return out;
}

// Mean brightest channel over the pixels of the layer that are lit at all.
double lit_level(const Frame& f) {
  double sum = 0;
  long count = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const unsigned char* p = f.pixel(x, y);
      const int m = std::max({p[0], p[1], p[2]});
      if (m > 8) sum += m, ++count;
    }
  return count ? sum / count : 0;
}

// Lead-in times a whole eighth apart, so that the flash (a faint 0.0125) is the same in each.
constexpr float lead_in[] = {-0.5f, -0.375f, -0.25f, -0.125f};

// At t = -0.5 the blob is at level 0 and the whole streak lies above the glow source, so the
// frame holds only the faint flash (0.4 / 32, about 3 of 255).
TEST_F(JellyBlob, LeadInOpensOnBlack) {
  const Frame frame = draw_scene(scene_jelly_blob, -0.5f, name("open", -0.5f));
  EXPECT_LE(frame.max_channel(0, 0, 640, 480), 5);
  EXPECT_GE(frame.mean().r, 2.0) << "the flash of phase one half";
}

// The blob's own layer (red5envi against a black stand-in) brightens with 2 t + 1 through the
// lead-in: measured on its lit pixels, so that the cutting camera's framing does not matter.
TEST_F(JellyBlob, BlobFadesUpFromBlackDuringTheLeadIn) {
  if (!texture_has_image(tex_red5envi)) GTEST_SKIP() << "red5envi.jpg missing";
  double levels[4];
  for (int i = 0; i < 4; ++i) {
    const float t = lead_in[i];
    const Frame with = draw_scene(scene_jelly_blob, t, name("lead_in", t));
    Frame without;
    {
      SwappedTexture black(tex_red5envi, 0);
      without = draw_scene(scene_jelly_blob, t);
    }
    levels[i] = lit_level(layer(with, without));
    RecordProperty(name("blob_level", t), std::to_string(levels[i]));
  }
  EXPECT_EQ(levels[0], 0.0) << "level 0 at t = -0.5";
  EXPECT_GT(levels[1], 0.0);
  for (int i = 2; i < 4; ++i) EXPECT_GT(levels[i], 1.3 * levels[i - 1]) << "t = " << lead_in[i];
}

// Mean row (bottom-up) of the brightest pixels, those within 10 % of the frame's maximum.
double peak_row(const Frame& f) {
  const int top = f.max_channel(0, 0, f.width, f.height);
  double sum = 0;
  long count = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const unsigned char* p = f.pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) >= 0.9 * top) sum += y, ++count;
    }
  return sum / count;
}

// With the blob and the tile black, what is left above the faint flash is the glow of the point
// streak, its rays smeared away from the zoom centre. The streak starts above the glow source
// (nothing to see), then enters from the top: its bright core comes down the screen towards
// the centre as B = 8 t^2 falls to 0.
TEST_F(JellyBlob, StreakEntersTheGlowFromAbove) {
  SwappedTexture no_blob(tex_red5envi, 0);
  SwappedTexture no_tile(tex_text1, 0);
  Frame glow[4];
  for (int i = 0; i < 4; ++i)
    glow[i] = draw_scene(scene_jelly_blob, lead_in[i], name("streak", lead_in[i]));
  EXPECT_LE(glow[0].max_channel(0, 0, 640, 480), 5) << "still above the square at t = -0.5";
  double rows[4] = {0, 0, 0, 0};
  for (int i = 1; i < 4; ++i) {
    EXPECT_GT(glow[i].max_channel(0, 0, 640, 480), 60) << "t = " << lead_in[i];
    rows[i] = peak_row(glow[i]);
    RecordProperty(name("peak_row", lead_in[i]), std::to_string(rows[i]));
  }
  EXPECT_GT(rows[1], 400) << "at t = -0.375 only the streak's lower end is inside, at the top";
  EXPECT_GT(rows[2], 300) << "at t = -0.25 the streak is centred half way up";
  EXPECT_LT(rows[2], rows[1] - 40);
  EXPECT_LT(rows[3], rows[2] - 40);
  EXPECT_GT(rows[3], 180) << "near the centre at t = -0.125";
}

// The text tile is added only once t is above 0: blacking out "text1.jpg" changes nothing in the
// lead-in and at t = 0, and changes the picture just after.
TEST_F(JellyBlob, NoTextTileUntilTIsAboveZero) {
  if (!texture_has_image(tex_text1)) GTEST_SKIP() << "text1.jpg missing";
  for (const float t : {-0.25f, -0.001f, 0.0f, 0.001f}) {
    const Frame with = draw_scene(scene_jelly_blob, t);
    Frame without;
    {
      SwappedTexture black(tex_text1, 0);
      without = draw_scene(scene_jelly_blob, t);
    }
    const double difference = mean_abs_difference(with, without);
    if (t > 0)
      EXPECT_GT(difference, 3.0) << "tile missing at t = " << t;
    else
      EXPECT_EQ(difference, 0.0) << "tile drawn at t = " << t;
  }
}

// At t = 0.0625 the shot changes: the camera jumps and the blob snaps back (the flash that marks
// the cut is checked with the other beat flashes, flashes_test.cpp). Across the cut the blob's
// layer changes far more than over the same span just before it.
TEST_F(JellyBlob, CameraCutsAtOneSixteenth) {
  if (!texture_has_image(tex_red5envi)) GTEST_SKIP() << "red5envi.jpg missing";
  SwappedTexture no_tile(tex_text1, 0);
  const float cut = 0.0625f;
  const float before = 0.0624f;
  const float earlier = 0.0623f;
  const Frame a = draw_scene(scene_jelly_blob, earlier);
  const Frame b = draw_scene(scene_jelly_blob, before, name("before_cut", before));
  const Frame c = draw_scene(scene_jelly_blob, cut, name("cut", cut));
  const double within = mean_abs_difference(a, b);
  const double across = mean_abs_difference(b, c);
  RecordProperty("within_shot", std::to_string(within));
  RecordProperty("across_cut", std::to_string(across));
  EXPECT_GT(across, 10 * within + 20);
}

// Below t = 1/8 some triangle-wave arguments are negative and tri_wave passes them unchanged
// (between -2 and 0), so those points move the other way; when the whole part of the phase
// becomes 1 at t = 1/8 every argument turns positive and the shape jumps once. From then on the
// whole part changes nothing (even multipliers, period 2): at t = 1/4 it steps again unseen.
// The camera and the flash run on smoothly across both instants.
TEST_F(JellyBlob, ShapeJumpsOnceWhenTheWavesTurnPositive) {
  if (!texture_has_image(tex_red5envi)) GTEST_SKIP() << "red5envi.jpg missing";
  SwappedTexture no_tile(tex_text1, 0);
  const Frame before_eighth = draw_scene(scene_jelly_blob, 0.1249f, name("shape", 0.1249f));
  const Frame eighth = draw_scene(scene_jelly_blob, 0.125f, name("shape", 0.125f));
  const Frame before_quarter = draw_scene(scene_jelly_blob, 0.2499f);
  const Frame quarter = draw_scene(scene_jelly_blob, 0.25f);
  const double jump = mean_abs_difference(before_eighth, eighth);
  const double smooth = mean_abs_difference(before_quarter, quarter);
  RecordProperty("jump_at_eighth", std::to_string(jump));
  RecordProperty("step_at_quarter", std::to_string(smooth));
  EXPECT_GT(jump, 5.0);
  EXPECT_LT(smooth, 1.5);
}

// At t = 0 the eye direction is the zero vector (the eye on the centre): the frame must still
// draw without an OpenGL error, and the blob is back in view a moment later.
TEST_F(JellyBlob, ZeroEyeDirectionAtTheStartIsHarmless) {
  if (!texture_has_image(tex_red5envi)) GTEST_SKIP() << "red5envi.jpg missing";
  const Frame start = draw_scene(scene_jelly_blob, 0.0f, name("start", 0.0f));
  GLfloat modelview[16];
  const Frame after = draw_scene(scene_jelly_blob, 0.001f, name("start", 0.001f));
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  for (const GLfloat m : modelview) EXPECT_TRUE(std::isfinite(m));
  Frame without;
  {
    SwappedTexture black(tex_red5envi, 0);
    without = draw_scene(scene_jelly_blob, 0.001f);
  }
  EXPECT_GT(lit_pixels(layer(after, without), 8), 640 * 480 / 20) << "blob in view just after 0";
}

// The timeline hands the blob its lead-in: demo_time 43.5 draws exactly scene_time -0.5.
TEST_F(JellyBlob, TimelineStartsTheSceneHalfAUnitEarly) {
  const TimelineRow& row = timeline_row("jelly_blob");
  EXPECT_EQ(row.lower - row.first.offset, -0.5f);
  ASSERT_TRUE(draw_frame(row.lower));
  const Frame via_timeline = read_frame();
  const Frame direct = draw_scene(scene_jelly_blob, row.lower - row.first.offset);
  EXPECT_EQ(mean_abs_difference(via_timeline, direct), 0.0);
}

}  // namespace
