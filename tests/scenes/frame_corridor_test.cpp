// The twisting frame corridor: the level ramps in over the first eighth and out over the last,
// and the frames stream on without jumping when the set of sixteen frames is recycled (its
// flash is checked with the other beat flashes, flashes_test.cpp).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/case_names.h"
#include "support/scene_fixture.h"
#include "support/white_share.h"

namespace {

class FrameCorridor : public SceneTest {};

void expect_flat(const Frame& frame, double grey, const char* what, float t) {
  EXPECT_NEAR(mean_level(frame), grey, 1.5) << what << " at t = " << t;
  EXPECT_LE(frame.max_channel(0, 0, frame.width, frame.height) - min_channel(frame), 2)
      << what << " at t = " << t << " should be one flat layer";
}

// At t = 0 the level is 0: frames, glow and warp are black and only the faint tail of the flash
// (a sixteenth of a unit after its peak) remains.
TEST_F(FrameCorridor, TheFirstFrameIsBlackButForTheFlashTail) {
  const Frame frame =
      draw_scene(scene_frame_corridor, 0.0f, frame_name("frame_corridor_start", 0.0f));
  expect_flat(frame, 0.2 * 255 / 32, "the first frame", 0.0f);
}

struct LevelCase {
  float t;
  double level;  // the scene's fade level
};

std::ostream& operator<<(std::ostream& out, const LevelCase& c) {
  return out << "t " << shortest(c.t);
}

class FrameCorridorLevel : public FrameCorridor, public ::testing::WithParamInterface<LevelCase> {};

// With "kukka_3d.jpg" white and the frames black, the stretch warp adds the fade level flatly
// over the whole screen. The times fall just before a flash, whose tail adds next to nothing.
TEST_P(FrameCorridorLevel, TheWarpAddsTheFadeLevel) {
  const LevelCase c = GetParam();
  const SwappedTexture warp(tex_kukka_3d, 255);
  const SwappedTexture frames(tex_3dstylee, 0);
  const Frame frame =
      draw_scene(scene_frame_corridor, c.t, frame_name("frame_corridor_level", c.t));
  expect_flat(frame, c.level * 255, "the warp layer", c.t);
}

INSTANTIATE_TEST_SUITE_P(Fade, FrameCorridorLevel,
                         ::testing::Values(LevelCase{0.05f, 0.2}, LevelCase{0.175f, 0.7},
                                           LevelCase{0.925f, 1.0}, LevelCase{1.675f, 1.0},
                                           LevelCase{1.8f, 0.8}, LevelCase{1.925f, 0.3}),
                         PrintedName());

// The corridor itself shows in the middle of the scene, sphere-mapped with "3dstylee.jpg".
TEST_F(FrameCorridor, TheFramesShowMidScene) {
  const SwappedTexture warp(tex_kukka_3d, 0);
  const Frame frames =
      layer_of(scene_frame_corridor, 1.0f, tex_3dstylee, frame_name("frame_corridor_frames", 1));
  EXPECT_GT(mean_level(frames), 5.0);
}

class FrameCorridorStep : public FrameCorridor, public ::testing::WithParamInterface<float> {};

// When 16 t crosses an integer the set of sixteen frames moves on by one; the frames that stay
// keep their turn and place, so the picture changes no more across the step than just before
// it. (Steps at even sixteenths, where the flash runs on smoothly.)
TEST_P(FrameCorridorStep, NothingJumpsWhenTheFramesAreRecycled) {
  const float step_time = GetParam();
  const float dt = 1.0f / 2048;
  const SwappedTexture warp(tex_kukka_3d, 0);
  const Frame earlier = draw_scene(scene_frame_corridor, step_time - 2 * dt);
  const Frame before = draw_scene(scene_frame_corridor, step_time - dt);
  const Frame after =
      draw_scene(scene_frame_corridor, step_time, frame_name("frame_corridor_step", step_time));
  const double within = mean_abs_difference(earlier, before);
  const double across = mean_abs_difference(before, after);
  EXPECT_GT(within, 0.0) << "the corridor should move";
  EXPECT_LT(across, 2 * within + 0.5) << "within " << within << ", across the step " << across;
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameCorridorStep, ::testing::Values(0.5f, 0.875f, 1.25f),
                         PrintedName());

TEST_F(FrameCorridor, NoOpenGLError) {
  for (float t : {0.0f, 0.25f, 1.0f, 1.75f, 1.999f})
    EXPECT_EQ(run_scene(scene_frame_corridor, t), GLenum(GL_NO_ERROR)) << "t = " << t;
}

// The corridor of rings reads: the flowers of "kukka_3d.jpg", added hugely magnified over the
// rings and their glow, are an ornament on black, so mid-beat frames at full level keep all
// but a small share of their pixels off white.
TEST_F(FrameCorridor, TheCorridorIsNotWashedWhite) {
  if (!texture_has_image(tex_kukka_3d) || !texture_has_image(tex_3dstylee))
    GTEST_SKIP() << "kukka_3d.jpg or 3dstylee.jpg missing";
  expect_mostly_off_white(white_shares(scene_frame_corridor, 0.25f, 1.75f, 0.125f));
}

}  // namespace
