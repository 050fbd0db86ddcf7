// The needle swarm fly-through: fade in and out, the blue tint tile and its jumps, the roll
// jumps of the camera, the flash, and the needles and crosshair squares themselves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/case_names.h"
#include "support/scene_fixture.h"

namespace {

class NeedleSwarm : public SceneTest {};

int spread(const Frame& frame) {
  return frame.max_channel(0, 0, frame.width, frame.height) - min_channel(frame);
}

// At t = 0 the fade is 0: needles, squares and tile are black; only the tail of the flash, a
// sixteenth of a unit after its peak, remains.
TEST_F(NeedleSwarm, TheFirstFrameIsBlackButForTheFlashTail) {
  const Frame frame = draw_scene(scene_needle_swarm, 0.0f, frame_name("needle_swarm_start", 0.0f));
  EXPECT_NEAR(mean_level(frame), 0.3 * 255 / 32, 1.0);
  EXPECT_LE(spread(frame), 1);
}

struct FadeCase {
  float t;
  double fade;
};

std::ostream& operator<<(std::ostream& out, const FadeCase& c) {
  return out << "t " << shortest(c.t);
}

class NeedleSwarmFade : public NeedleSwarm, public ::testing::WithParamInterface<FadeCase> {};

// With "3dstylee.jpg" white and the other textures black the tint tile adds (0.3, 0.3, 0.4)
// times the fade flatly over the screen. The times fall just before a flash, whose tail adds
// next to nothing.
TEST_P(NeedleSwarmFade, TheTintTileCarriesTheFade) {
  const FadeCase c = GetParam();
  const SwappedTexture tile(tex_3dstylee, 255);
  const SwappedTexture needles(tex_red4envi, 0);
  const SwappedTexture squares(tex_crossh2, 0);
  const Frame frame = draw_scene(scene_needle_swarm, c.t, frame_name("needle_swarm_fade", c.t));
  const Rgb m = frame.mean();
  EXPECT_NEAR(m.r, 0.3 * c.fade * 255, 1.5);
  EXPECT_NEAR(m.g, 0.3 * c.fade * 255, 1.5);
  EXPECT_NEAR(m.b, 0.4 * c.fade * 255, 1.5);
  EXPECT_LE(spread(frame), 1 + int(0.1 * c.fade * 255 + 1)) << "one flat tinted layer";
}

INSTANTIATE_TEST_SUITE_P(InAndOut, NeedleSwarmFade,
                         ::testing::Values(FadeCase{0.05f, 0.2}, FadeCase{0.175f, 0.7},
                                           FadeCase{0.3f, 1.0}, FadeCase{1.175f, 1.0},
                                           FadeCase{1.3f, 0.8}, FadeCase{1.425f, 0.3}),
                         PrintedName());

// Share of horizontally neighbouring pixel pairs that are exactly equal.
double equal_neighbours(const Frame& frame) {
  long equal = 0, pairs = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x + 1 < frame.width; ++x, ++pairs)
      if (std::equal(frame.pixel(x, y), frame.pixel(x, y) + 3, frame.pixel(x + 1, y))) ++equal;
  return double(equal) / pairs;
}

// The tile shows a third of "3dstylee.jpg" magnified with hard texel edges (7.5 pixels a texel
// across): real detail, not one flat texel, and flat runs between sharp steps, not gradients.
// The scene switches the atlas to nearest filtering itself, from the linear filtering it was
// loaded with.
TEST_F(NeedleSwarm, TheTintTileShowsAThirdOfTheAtlasInHardBlocks) {
  if (!texture_has_image(tex_3dstylee)) GTEST_SKIP() << "\"3dstylee.jpg\" is missing";
  glPushAttrib(GL_TEXTURE_BIT);
  glBindTexture(GL_TEXTURE_2D, tex_3dstylee);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glPopAttrib();
  const SwappedTexture needles(tex_red4envi, 0);
  const SwappedTexture squares(tex_crossh2, 0);
  const Frame tile = draw_scene(scene_needle_swarm, 0.5f, frame_name("needle_swarm_tile", 0.5f));
  EXPECT_GT(spread(tile), 20);
  EXPECT_GT(mean_level(tile), 3.0);
  EXPECT_GT(equal_neighbours(tile), 0.7);
}

class NeedleSwarmJump : public NeedleSwarm, public ::testing::WithParamInterface<float> {};

// Where 8 t + 0.5 crosses an integer the tile's window jumps to a new place; just before, it
// only drifts.
TEST_P(NeedleSwarmJump, TheTileJumpsEightTimesPerUnit) {
  const float jump = GetParam();
  const float dt = 1.0f / 1024;
  const SwappedTexture needles(tex_red4envi, 0);
  const SwappedTexture squares(tex_crossh2, 0);
  const Frame earlier = layer_of(scene_needle_swarm, jump - 2 * dt, tex_3dstylee);
  const Frame before = layer_of(scene_needle_swarm, jump - dt, tex_3dstylee);
  const Frame after = layer_of(scene_needle_swarm, jump, tex_3dstylee);
  const double within = mean_abs_difference(earlier, before);
  const double across = mean_abs_difference(before, after);
  EXPECT_GT(across, 4 * within + 2) << "within " << within << ", across the jump " << across;
}

// Mean absolute difference of the 20 x 20 pixel block means of two frames: blind to the
// flicker of thin needles moving by a pixel, sensitive to the picture turning.
double coarse_difference(const Frame& a, const Frame& b) {
  constexpr int block = 20;
  double sum = 0;
  int count = 0;
  for (int y = 0; y + block <= a.height; y += block)
    for (int x = 0; x + block <= a.width; x += block) {
      sum += std::abs(mean_level(a, {x, y, x + block, y + block}) -
                      mean_level(b, {x, y, x + block, y + block}));
      ++count;
    }
  return count ? sum / count : 0;
}

// At the same moments the camera's roll jumps by 45.7 degrees on top of its steady turn: the
// needles change far more across the jump than in the same time before it.
TEST_P(NeedleSwarmJump, TheRollJumpsAtTheSameMoments) {
  const float jump = GetParam();
  const float dt = 1.0f / 1024;
  const SwappedTexture tile(tex_3dstylee, 0);
  const SwappedTexture squares(tex_crossh2, 0);
  const Frame earlier = layer_of(scene_needle_swarm, jump - 2 * dt, tex_red4envi);
  const Frame before = layer_of(scene_needle_swarm, jump - dt, tex_red4envi);
  const Frame after = layer_of(scene_needle_swarm, jump, tex_red4envi,
                               frame_name("needle_swarm_needles_after_jump", jump));
  const double within = coarse_difference(earlier, before);
  const double across = coarse_difference(before, after);
  EXPECT_GT(across, 3 * within + 1) << "within " << within << ", across the jump " << across;
}

INSTANTIATE_TEST_SUITE_P(OddSixteenths, NeedleSwarmJump,
                         ::testing::Values(0.3125f, 0.5625f, 1.1875f), PrintedName());

// The needles and the crosshair squares both show in mid flight.
TEST_F(NeedleSwarm, NeedlesAndSquaresShow) {
  const Frame needles =
      layer_of(scene_needle_swarm, 0.75f, tex_red4envi, frame_name("needle_swarm_needles", 0.75f));
  EXPECT_GT(mean_level(needles), 2.0);
  const Frame squares =
      layer_of(scene_needle_swarm, 0.75f, tex_crossh2, frame_name("needle_swarm_squares", 0.75f));
  EXPECT_GT(mean_level(squares), 2.0);
}

TEST_F(NeedleSwarm, NoOpenGLError) {
  for (float t : {0.0f, 0.0625f, 0.526f, 0.947f, 1.368f, 1.499f})
    EXPECT_EQ(run_scene(scene_needle_swarm, t), GLenum(GL_NO_ERROR)) << "t = " << t;
}

}  // namespace
