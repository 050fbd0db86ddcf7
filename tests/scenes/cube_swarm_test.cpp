// The cube swarm: the sphere-mapped cubes and their glow from t = 0, the magnified text snippet
// that jumps every frame with exactly two rand() values and shows hard texel blocks.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"

namespace {

class CubeSwarm : public SceneTest {};

// Value changes along one pixel row of the red channel.
int steps_along_row(const Frame& f, int y) {
  int steps = 0;
  for (int x = 1; x < f.width; ++x)
    if (f.pixel(x, y)[0] != f.pixel(x - 1, y)[0]) ++steps;
  return steps;
}

// At t = 0 the swarm fills much of the screen and its glow spreads beyond the cubes: with
// "noise3.jpg" black the cubes and their glow vanish together, leaving the faint flash and
// the snippet.
TEST_F(CubeSwarm, CubesAndTheirGlowShowFromTheFirstFrame) {
  if (!texture_has_image(tex_noise3)) GTEST_SKIP() << "noise3.jpg missing";
  SwappedTexture no_snippet(tex_text1, 0);
  const Frame with = draw_scene(scene_cube_swarm, 0.0f, "cube_swarm_t0");
  Frame without;
  {
    SwappedTexture black(tex_noise3, 0);
    without = draw_scene(scene_cube_swarm, 0.0f, "cube_swarm_t0_no_cubes");
  }
  RecordProperty("lit_with", std::to_string(lit_pixels(with, 40)));
  EXPECT_GT(lit_pixels(with, 40), 640 * 480 / 3);
  EXPECT_EQ(lit_pixels(without, 5), 0) << "only the flash of 0.4 / 32 is left";
}

// The snippet's corner comes from two new rand() values every frame: the same t drawn twice
// gives two different frames, and the same two frames are identical once "text1.jpg" is black.
// Each frame takes exactly two values from the sequence.
TEST_F(CubeSwarm, SnippetJumpsEveryFrameOnTwoRandomValues) {
  if (!texture_has_image(tex_text1)) GTEST_SKIP() << "text1.jpg missing";
  const float t = 0.3f;
  std::srand(77);
  const Frame first = draw_scene(scene_cube_swarm, t, "cube_swarm_snippet_a");
  const Frame second = draw_scene(scene_cube_swarm, t, "cube_swarm_snippet_b");
  const int next = std::rand();
  std::srand(77);
  for (int i = 0; i < 4; ++i) std::rand();
  EXPECT_EQ(next, std::rand()) << "two frames take four values";
  EXPECT_GT(mean_abs_difference(first, second), 1.0);

  SwappedTexture black(tex_text1, 0);
  const Frame third = draw_scene(scene_cube_swarm, t);
  const Frame fourth = draw_scene(scene_cube_swarm, t);
  EXPECT_EQ(mean_abs_difference(third, fourth), 0.0);
}

// One sixteenth of the 256-texel atlas across 640 pixels is 40 pixels a texel; with NEAREST
// filtering the snippet is flat blocks, so a row changes value only at the 16 or 17 texel
// edges it crosses. The filter stays NEAREST on "text1.jpg" after the frame (the atlas is not
// the texture bound at the frame's attribute push, whose parameters the pop would restore).
TEST_F(CubeSwarm, SnippetShowsHardTexelBlocks) {
  if (!texture_has_image(tex_text1)) GTEST_SKIP() << "text1.jpg missing";
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, tex_text1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  SwappedTexture no_cubes(tex_noise3, 0);
  const Frame snippet = draw_scene(scene_cube_swarm, 0.5f, "cube_swarm_snippet_blocks");
  int most = 0;
  long lit = 0;
  for (int y = 0; y < 480; y += 20) most = std::max(most, steps_along_row(snippet, y));
  lit = lit_pixels(snippet, 20);
  RecordProperty("most_steps", std::to_string(most));
  EXPECT_GT(lit, 640 * 480 / 50) << "glyph blocks of the atlas corner are visible";
  EXPECT_LE(most, 18);
  GLint mag = 0, min = 0;
  glBindTexture(GL_TEXTURE_2D, tex_text1);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(mag, GL_NEAREST);
  EXPECT_EQ(min, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

}  // namespace
