// The mesh over the wobbling backdrop: four fixed shots cut every half unit, a fade to black
// over the last quarter, and side strips that keep their level.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/case_names.h"
#include "support/scene_fixture.h"

namespace {

class WobbleBackdrop : public SceneTest {};

constexpr int strip_right = 160;  // the strips cover x 0..160 of the 640 pixels

class WobbleBackdropCut : public WobbleBackdrop, public ::testing::WithParamInterface<float> {};

// The mesh as a white silhouette (its map white, the backdrop and strips black): within a shot
// the camera holds still and the silhouette only turns a little; at a cut the camera jumps and
// the silhouette changes.
TEST_P(WobbleBackdropCut, TheCameraJumpsAtTheCutAndHoldsStillBefore) {
  const float cut = GetParam();
  const float step = 1.0f / 128;
  const SwappedTexture white(tex_red2envi, 255);
  const SwappedTexture black(tex_kounos, 0);
  const Frame earlier = draw_scene(scene_wobble_backdrop, cut - 2 * step);
  const Frame before =
      draw_scene(scene_wobble_backdrop, cut - step, frame_name("wobble_backdrop_before", cut));
  const Frame after =
      draw_scene(scene_wobble_backdrop, cut, frame_name("wobble_backdrop_after", cut));
  const double within = mean_abs_difference(earlier, before);
  const double across = mean_abs_difference(before, after);
  EXPECT_GT(across, 4 * within + 5) << "within a shot " << within << ", across the cut " << across;
}

// The backdrop's phase jumps by a whole unit at each cut: with the mesh black, the backdrop
// changes far more across the cut than in the same time before it.
TEST_P(WobbleBackdropCut, TheBackdropJumpsWithTheCut) {
  const float cut = GetParam();
  const float step = 1.0f / 512;
  const SwappedTexture black(tex_red2envi, 0);
  const Frame earlier = draw_scene(scene_wobble_backdrop, cut - 2 * step);
  const Frame before = draw_scene(scene_wobble_backdrop, cut - step);
  const Frame after =
      draw_scene(scene_wobble_backdrop, cut, frame_name("wobble_backdrop_backdrop", cut));
  const int w = before.width, h = before.height;
  const double within = mean_abs_difference(earlier, before, {strip_right, 0, w, h});
  const double across = mean_abs_difference(before, after, {strip_right, 0, w, h});
  EXPECT_GT(across, 4 * within + 5) << "within a shot " << within << ", across the cut " << across;
}

INSTANTIATE_TEST_SUITE_P(Cuts, WobbleBackdropCut, ::testing::Values(0.5f, 1.0f, 1.5f),
                         PrintedName());

// The mesh and the backdrop are at full level up to t = 1.5 and fade to black as t reaches 2;
// the strips on the left quarter keep their level.
TEST_F(WobbleBackdrop, MeshAndBackdropFadeToBlackWhileTheStripsStay) {
  double right[4], strips[4];
  const float times[4] = {1.25f, 1.5f, 1.75f, 1.999f};
  for (int i = 0; i < 4; ++i) {
    const Frame frame =
        draw_scene(scene_wobble_backdrop, times[i], frame_name("wobble_backdrop_fade", times[i]));
    right[i] = mean_level(frame, {strip_right, 0, frame.width, frame.height});
    const Frame strip_layer = layer_of(scene_wobble_backdrop, times[i], tex_kounos);
    strips[i] = mean_level(strip_layer, {0, 0, 40, frame.height});
  }
  EXPECT_GT(right[1], 20.0);
  EXPECT_LT(right[2], right[1] * 0.75);
  EXPECT_LT(right[3], 1.0) << "the picture right of the strips is black as t reaches 2";
  for (int i = 0; i < 4; ++i) EXPECT_GT(strips[i], 8.0) << "strips at t = " << times[i];
}

// With "kounos.jpg" black the backdrop and the strips vanish and only the mesh and its glow
// remain: the left quarter is dark where the mesh does not reach, and so is the frame just
// before t = 2, since the glow fades with its source.
TEST_F(WobbleBackdrop, WithoutTheBackdropTextureOnlyTheMeshAndItsGlowRemain) {
  const SwappedTexture black(tex_kounos, 0);
  const Frame mid =
      draw_scene(scene_wobble_backdrop, 0.25f, frame_name("wobble_backdrop_mesh_only", 0.25f));
  EXPECT_GT(mean_level(mid), 10.0);
  const Frame end =
      draw_scene(scene_wobble_backdrop, 1.999f, frame_name("wobble_backdrop_mesh_only", 1.999f));
  EXPECT_LT(end.max_channel(0, 0, end.width, end.height), 3);
}

TEST_F(WobbleBackdrop, EveryShotRaisesNoOpenGLError) {
  for (float t : {0.0f, 0.49f, 0.5f, 1.0f, 1.5f, 1.999f})
    EXPECT_EQ(run_scene(scene_wobble_backdrop, t), GLenum(GL_NO_ERROR)) << "t = " << t;
}

}  // namespace
