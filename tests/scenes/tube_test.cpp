// The tumbling mesh in the tube: the tube ramps up from black, the mesh is thrown out of view
// in the last quarter, the side strips jump at the cuts and fade at the end.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/case_names.h"
#include "support/scene_fixture.h"

namespace {

class Tube : public SceneTest {};

constexpr int strip_right = 160;  // the strips cover x 0..160 of the 640 pixels

// Every texture but the tube's black: what remains is the tube alone, in its own colour (the
// mesh, drawn first, still hides the part of the tube behind it).
Frame tube_only(float t) {
  const SwappedTexture mesh(tex_redenvi, 0);
  const SwappedTexture strips(tex_kounos, 0);
  return draw_scene(scene_tube, t, frame_name("tube_tube_only", t));
}

// Most common non-zero channel value of the frame (0 when all is black).
int common_lit_value(const Frame& frame) {
  long count[256] = {};
  for (unsigned char v : frame.rgb) ++count[v];
  int best = 0;
  for (int v = 1; v < 256; ++v)
    if (count[v] > 0 && (best == 0 || count[v] > count[best])) best = v;
  return best;
}

struct LevelCase {
  float t;
  int grey;  // the tube's level, 0..255
};

std::ostream& operator<<(std::ostream& out, const LevelCase& c) {
  return out << "t " << shortest(c.t);
}

class TubeLevel : public Tube, public ::testing::WithParamInterface<LevelCase> {};

// With the tube's texture white (and everything else black) the tube shows its level as a flat
// grey: 2 t up to t = 0.25, then 0.5; black at the start.
TEST_P(TubeLevel, TheTubeRampsUpFromBlackToHalf) {
  const LevelCase c = GetParam();
  const SwappedTexture white(tex_blueenvi, 255);
  const Frame frame = tube_only(c.t);
  EXPECT_NEAR(common_lit_value(frame), c.grey, 1);
  if (c.grey == 0) {
    EXPECT_EQ(frame.max_channel(0, 0, frame.width, frame.height), 0);
  } else {
    EXPECT_GT(lit_pixels(frame, 0), long(frame.width) * frame.height / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Ramp, TubeLevel,
                         ::testing::Values(LevelCase{0.0f, 0}, LevelCase{0.0625f, 32},
                                           LevelCase{0.125f, 64}, LevelCase{0.25f, 128},
                                           LevelCase{1.0f, 128}, LevelCase{1.6f, 128}),
                         PrintedName());

// The first frame is not black: the mesh shows, only the tube is dark.
TEST_F(Tube, TheFirstFrameShowsTheMesh) {
  const Frame mesh = layer_of(scene_tube, 0.0f, tex_redenvi, frame_name("tube_mesh_layer", 0.0f));
  EXPECT_GT(mean_level(mesh), 5.0);
}

// From t = 1.5 the lift grows with the eighth power and carries mesh and tube out of view
// along the mesh's y axis; the glow goes with them, since its source uses the same setup.
TEST_F(Tube, MeshAndTubeAreThrownOutOfView) {
  const double mesh_mid = mean_level(layer_of(scene_tube, 1.0f, tex_redenvi));
  const double tube_mid = mean_level(tube_only(1.0f));
  ASSERT_GT(mesh_mid, 5.0);
  ASSERT_GT(tube_mid, 5.0);
  const SwappedTexture strips(tex_kounos, 0);
  const Frame end = draw_scene(scene_tube, 1.999f, frame_name("tube_thrown", 1.999f));
  EXPECT_LT(mean_level(end), 0.5) << "nothing but black as t reaches 2";
}

// The strips are added at 0.3 until t = 1.7, then fade to 0 as t reaches 2; with everything else
// black they are all the left quarter shows, and the rest of the screen stays black.
TEST_F(Tube, TheStripsHoldThenFade) {
  const SwappedTexture mesh(tex_redenvi, 0);
  const SwappedTexture tube(tex_blueenvi, 0);
  double level[3];
  const float times[3] = {1.6f, 1.85f, 1.999f};
  for (int i = 0; i < 3; ++i) {
    const Frame frame = draw_scene(scene_tube, times[i], frame_name("tube_strips", times[i]));
    level[i] = mean_level(frame, {0, 0, strip_right, frame.height});
    EXPECT_EQ(frame.max_channel(strip_right, 0, frame.width, frame.height), 0) << times[i];
  }
  EXPECT_GT(level[0], 8.0);
  EXPECT_NEAR(level[1], level[0] * 0.5, level[0] * 0.2) << "half the level at t = 1.85";
  EXPECT_LT(level[2], 1.0);
}

class TubeStripCut : public Tube, public ::testing::WithParamInterface<float> {};

// The strips scroll slowly but jump by 0.77 of the texture at each cut.
TEST_P(TubeStripCut, TheStripsJumpAtTheCut) {
  const float cut = GetParam();
  const float step = 1.0f / 512;
  const SwappedTexture mesh(tex_redenvi, 0);
  const SwappedTexture tube(tex_blueenvi, 0);
  const Frame earlier = draw_scene(scene_tube, cut - 2 * step);
  const Frame before = draw_scene(scene_tube, cut - step);
  const Frame after = draw_scene(scene_tube, cut, frame_name("tube_strip_cut", cut));
  const int h = before.height;
  const double within = mean_abs_difference(earlier, before, {0, 0, strip_right, h});
  const double across = mean_abs_difference(before, after, {0, 0, strip_right, h});
  EXPECT_GT(across, 4 * within + 3) << "within " << within << ", across the cut " << across;
}

INSTANTIATE_TEST_SUITE_P(Cuts, TubeStripCut, ::testing::Values(0.5f, 1.0f, 1.5f), PrintedName());

TEST_F(Tube, NoOpenGLError) {
  for (float t : {0.0f, 0.25f, 1.0f, 4.0f / 3, 1.75f, 1.999f})
    EXPECT_EQ(run_scene(scene_tube, t), GLenum(GL_NO_ERROR)) << "t = " << t;
}

}  // namespace
