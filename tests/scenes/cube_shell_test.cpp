// The cube shell, drawn headless with the real assets.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"

namespace {

class OpeningScenes : public SceneTest {};

// At t = 0 the grain is black, so the lattice and the flash vanish; only the band drawn after
// the grain shows, across the middle half of the screen.
TEST_F(OpeningScenes, CubeShellStartsWithTheBandOnBlack) {
  const Frame frame = draw_scene(scene_cube_shell, 0, "cube_shell_t0");
  const int upper = screen_row(0.25) + 2;
  const int lower = screen_row(0.75) - 2;
  EXPECT_EQ(frame.max_channel(0, 0, 640, lower), 0);
  EXPECT_EQ(frame.max_channel(0, upper, 640, 480), 0);
  EXPECT_GT(lit_pixels(frame, 8, {0, lower, 640, upper}), 500);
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

}  // namespace
