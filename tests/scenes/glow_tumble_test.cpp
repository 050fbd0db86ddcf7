// The glow tumble: drawn after the greetings in the same frame, it starts as exactly their
// picture and fades in over it; at t = 2 it cuts to a frame of its own with a glow and one flash.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/textures.h"
#include "host/timeline.h"
#include "scenes/scenes.h"
#include "support/case_names.h"
#include "support/scene_fixture.h"
#include "toolkit/gl_state.h"

namespace {

class GlowTumble : public SceneTest {};

// The overlap frame as the dispatcher draws it (greetings, then this scene, under one push);
// returns the first OpenGL error either scene raised.
GLenum run_overlap(float t) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glPushAttrib(all_attrib_bits);
  glColor3f(1, 1, 1);
  scene_greetings(t + 10);
  scene_glow_tumble(t);
  const GLenum error = glGetError();
  glPopAttrib();
  return error;
}

// The greetings' own picture at greetings time T, drawn after a short run of their frames (from
// T = 2 on every frame starts black, so the run does not change it).
Frame greetings_alone(float T) {
  for (float lead : {0.1f, 0.05f}) run_scene(scene_greetings, T - lead);
  return draw_scene(scene_greetings, T);
}

TEST_F(GlowTumble, AtTheStartTheFrameIsExactlyTheGreetingsPicture) {
  const TimelineRow& overlap = timeline_row("greetings+glow_tumble");
  const Frame greetings = greetings_alone(overlap.lower - overlap.first.offset);
  for (float lead : {0.1f, 0.05f}) draw_frame(overlap.lower - lead);
  ASSERT_TRUE(draw_frame(overlap.lower));
  const Frame both = read_frame();
  save_frame(both, "glow_tumble_start_demo32");
  EXPECT_GT(mean_level(greetings), 10) << "the greetings should show at full light";
  EXPECT_EQ(mean_abs_difference(greetings, both), 0.0);
}

TEST_F(GlowTumble, TheOverlapFramesRaiseNoOpenGLError) {
  for (float t : {0.0f, 0.5f, 1.0f, 1.999f}) EXPECT_EQ(run_overlap(t), GLenum(GL_NO_ERROR)) << t;
  for (float t : {2.0f, 2.1f, 3.0f, 3.999f})
    EXPECT_EQ(run_scene(scene_glow_tumble, t), GLenum(GL_NO_ERROR)) << t;
}

// Over the greetings' picture the cage is simply added: the overlap frame minus the greetings'
// own picture is the cage as the scene draws it alone over black, wherever nothing saturates.
TEST_F(GlowTumble, TheCageIsAddedOntoTheGreetings) {
  const float t = 1.0f;
  const Frame greetings = greetings_alone(10 + t);
  ASSERT_EQ(run_overlap(t), GLenum(GL_NO_ERROR));
  const Frame both = read_frame();
  save_frame(both, frame_name("glow_tumble_overlap", t));
  fill_colour_buffer(0);
  const Frame alone = draw_scene(scene_glow_tumble, t, frame_name("glow_tumble_alone", t));
  long considered = 0, matching = 0;
  for (size_t i = 0; i < both.rgb.size(); ++i) {
    if (both.rgb[i] >= 250) continue;
    ++considered;
    if (std::abs(both.rgb[i] - greetings.rgb[i] - alone.rgb[i]) <= 1) ++matching;
  }
  ASSERT_GT(considered, long(both.rgb.size() / 2));
  EXPECT_GT(matching, considered * 98 / 100);
  EXPECT_GT(mean_level(alone), 5.0) << "the cage should show at half level";
}

// With a white texture every layer of the cage adds exactly the fade level t / 2 to a pixel, so
// over black every lit, unsaturated channel is a whole number of layers at that level. The cage
// is a closed surface: every line of sight crosses it an even number of times, so the faintest
// lit pixels hold two layers.
TEST_F(GlowTumble, TheCageFadesInAtHalfTheSceneTime) {
  for (float t : {0.25f, 0.3f, 0.5f, 0.75f}) {
    const SwappedTexture white(tex_red3envi, 255);
    fill_colour_buffer(0);
    const Frame frame = draw_scene(scene_glow_tumble, t, frame_name("glow_tumble_white_cage", t));
    const int level = int(std::lround(t / 2 * 255));
    long lit = 0, on_level = 0;
    int lowest = 255;
    for (unsigned char v : frame.rgb) {
      if (v == 0 || v == 255) continue;
      ++lit;
      lowest = std::min<int>(lowest, v);
      const int layers = int(std::lround(double(v) / level));
      if (layers >= 1 && std::abs(v - layers * level) <= layers) ++on_level;
    }
    // From inside, the few slender struts cover a sixteenth of the view or more.
    ASSERT_GT(lit, long(frame.rgb.size() / 16)) << "t = " << t;
    EXPECT_GT(on_level, lit * 99 / 100) << "t = " << t;
    EXPECT_NEAR(lowest, 2 * level, 2) << "t = " << t;
  }
}

// From t = 2 the greetings are no longer drawn and the scene clears the frame itself: the frame
// that starts its own row is the scene's alone, whatever the colour buffer held before.
TEST_F(GlowTumble, AtTheCutTheSceneOwnsTheWholeFrame) {
  const TimelineRow& row = timeline_row("glow_tumble");
  const float t = row.lower - row.first.offset;
  EXPECT_EQ(t, 2.0f) << "the cut";
  draw_frame(row.lower - 0.01f);
  ASSERT_TRUE(draw_frame(row.lower));
  const Frame dispatched = read_frame();
  const Frame alone = draw_scene(scene_glow_tumble, t, frame_name("glow_tumble_cut", t));
  EXPECT_EQ(mean_abs_difference(dispatched, alone), 0.0);
}

struct FlashCase {
  float t;
  int level;  // grey the flash adds, 0..255
};

std::ostream& operator<<(std::ostream& out, const FlashCase& c) {
  return out << "t " << shortest(c.t);
}

class GlowTumbleFlash : public GlowTumble, public ::testing::WithParamInterface<FlashCase> {};

// With the cage's texture black, only the flash remains: one peak of 0.5 at the cut, faded by
// t = 2.25, nothing later; the glow pass in the corner never shows.
TEST_P(GlowTumbleFlash, OnlyTheFlashRemainsWithTheCageBlack) {
  const FlashCase c = GetParam();
  const SwappedTexture black(tex_red3envi, 0);
  const Frame frame = draw_scene(scene_glow_tumble, c.t, frame_name("glow_tumble_black_cage", c.t));
  EXPECT_NEAR(mean_level(frame), c.level, 1.0);
  EXPECT_LE(frame.max_channel(0, 0, frame.width, frame.height) - min_channel(frame), 1)
      << "the flash is one flat layer";
}

INSTANTIATE_TEST_SUITE_P(Cut, GlowTumbleFlash,
                         ::testing::Values(FlashCase{2.0f, 128}, FlashCase{2.125f, 4},
                                           FlashCase{2.25f, 0}, FlashCase{3.0f, 0}),
                         PrintedName());

// The flash at the cut lifts every pixel by half; a quarter unit later the cage's holes are
// dark again, but the soft glow lights most of the holes that are black without it (the
// sparse cage's holes are wide, so their middles may stay dark).
TEST_F(GlowTumble, TheCutFlashesOnceAndTheGlowFillsTheHoles) {
  const Frame cut = draw_scene(scene_glow_tumble, 2.0f);
  EXPECT_GE(min_channel(cut), 126);
  const Frame later = draw_scene(scene_glow_tumble, 2.5f, frame_name("glow_tumble_glow", 2.5f));
  EXPECT_LT(min_channel(later), 100);
  const long total = long(later.width) * later.height;
  const long lit_with_glow = lit_pixels(later, 0);
  EXPECT_GT(lit_with_glow, total * 60 / 100);

  // Control: just before the cut (no glow), with the greetings made black, the holes are black.
  const SwappedTexture shells(tex_interfer, 0);
  ASSERT_EQ(run_overlap(1.9f), GLenum(GL_NO_ERROR));
  const Frame before = read_frame();
  save_frame(before, frame_name("glow_tumble_no_glow", 1.9f));
  const long lit_without_glow = lit_pixels(before, 0);
  EXPECT_LT(lit_without_glow, total * 85 / 100);
  EXPECT_GT(lit_with_glow - lit_without_glow, total * 10 / 100) << lit_without_glow;
}

}  // namespace
