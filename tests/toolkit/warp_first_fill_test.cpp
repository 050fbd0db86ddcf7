// The depth warp on the very first fill of a run: kept in its own executable so that no other
// fill has touched the grid before it.
#include <gtest/gtest.h>

#include "assets/textures.h"
#include "toolkit/gl_scene.h"
#include "toolkit/warp.h"

using namespace toolkit_test;

namespace {

TEST(WarpFirstFill, TopRowAndRightColumnStayAtTheOrigin) {
  if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
  reset_gl();
  tex_3dstylee = make_texel_grid_texture();
  for (int frame = 0; frame < 200; ++frame) {
    glViewport(0, 0, 41, 21);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw_warp_depth(0.75f);
    if (frame == 0) {
      // From zeros, one tenth of the way to the plain mapping.
      EXPECT_FLOAT_EQ(warp_grid[0][1], 0.1f);
      EXPECT_FLOAT_EQ(warp_grid[5 * 41 + 30][0], float(0.1 * 0.75));
      EXPECT_FLOAT_EQ(warp_grid[5 * 41 + 30][1], float(0.1 * 0.75));
    }
  }
  for (int c = 0; c <= 40; ++c) {
    EXPECT_EQ(warp_grid[20 * 41 + c][0], 0) << c;
    EXPECT_EQ(warp_grid[20 * 41 + c][1], 0) << c;
  }
  for (int r = 0; r <= 20; ++r) {
    EXPECT_EQ(warp_grid[r * 41 + 40][0], 0) << r;
    EXPECT_EQ(warp_grid[r * 41 + 40][1], 0) << r;
  }
  EXPECT_NEAR(warp_grid[19 * 41 + 39][0], 0.975, 1e-6);
  EXPECT_NEAR(warp_grid[19 * 41 + 39][1], 0.05, 1e-6);

  // The window's top and right edges show texel (0, 0); inside, the texture stands upright.
  const Frame frame = read_frame();
  save_frame(frame, "warp_depth_first_fill");
  for (int x : {10, 200, 400, 630}) EXPECT_EQ(pixel_colour(frame, x, 479), texel_colour(0, 0));
  for (int y : {20, 200, 400}) EXPECT_EQ(pixel_colour(frame, 639, y), texel_colour(0, 0));
  EXPECT_EQ(pixel_colour(frame, 100, 100), texel_colour(1, 6));
  EXPECT_EQ(pixel_colour(frame, 500, 280), texel_colour(6, 3));
}

}  // namespace
