// The zoom glow: everything jumps together at t = 0.0625, no rotation about the zero axis at
// t = 0, and the scene's own attribute push and pop.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/textures.h"
#include "measures.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"
#include "support/white_share.h"

namespace {

class ZoomGlow : public SceneTest {};

// At t = 0.0625 the shot steps: aim and tumbling axis jump (the whole picture changes), the
// flash peaks and the text tile moves, all in one frame; over the same span just before, the
// picture hardly changes (the slender struts' edges and their glow move a little).
TEST_F(ZoomGlow, PictureJumpsWithTheShotAtOneSixteenth) {
  if (!texture_has_image(tex_red6envi) || !texture_has_image(tex_watenvi))
    GTEST_SKIP() << "red6envi.jpg or watenvi.jpg missing: untextured, the frame saturates";
  const Frame earlier = draw_scene(scene_zoom_glow, 0.0623f);
  const Frame before = draw_scene(scene_zoom_glow, 0.0624f, "zoom_glow_t0.0624");
  const Frame cut = draw_scene(scene_zoom_glow, 0.0625f, "zoom_glow_t0.0625");
  const double within = mean_abs_difference(earlier, before);
  const double across = mean_abs_difference(before, cut);
  RecordProperty("within_shot", std::to_string(within));
  RecordProperty("across_cut", std::to_string(across));
  EXPECT_LT(within, 1.5);
  EXPECT_GT(across, 10.0);
}

// The text tile changes at the cut: its layer (text1 against black) differs across 0.0625 and
// stays put just before.
TEST_F(ZoomGlow, TextTileChangesWithTheShot) {
  if (!texture_has_image(tex_text1)) GTEST_SKIP() << "text1.jpg missing";
  SwappedTexture a(tex_red6envi, 0), b(tex_watenvi, 0);
  auto tile = [](float t) {
    const Frame with = draw_scene(scene_zoom_glow, t);
    SwappedTexture black(tex_text1, 0);
    const Frame without = draw_scene(scene_zoom_glow, t);
    Frame out = with;
    for (size_t i = 0; i < out.rgb.size(); ++i)
      out.rgb[i] = static_cast<unsigned char>(
          with.rgb[i] - without.rgb[i] > 0 ? with.rgb[i] - without.rgb[i] : 0);
    return out;
  };
  const Frame t0 = tile(0.0623f), t1 = tile(0.0624f), t2 = tile(0.0625f);
  save_frame(t1, "zoom_glow_tile_t0.0624");
  save_frame(t2, "zoom_glow_tile_t0.0625");
  RecordProperty("tile_within", std::to_string(mean_abs_difference(t0, t1)));
  RecordProperty("tile_across", std::to_string(mean_abs_difference(t1, t2)));
  EXPECT_GT(mean_abs_difference(t1, t2), 4 * mean_abs_difference(t0, t1) + 2);
}

// At t = 0 the tumbling axis is (0, 0, 0) and the spin 0: no rotation is applied, so the frame
// is the one an instant later, where the axis is tiny and the angle a fraction of a degree.
TEST_F(ZoomGlow, ZeroAxisAtTheStartMeansNoRotation) {
  if (!texture_has_image(tex_red6envi)) GTEST_SKIP() << "red6envi.jpg missing";
  const Frame start = draw_scene(scene_zoom_glow, 0.0f, "zoom_glow_t0");
  const Frame next = draw_scene(scene_zoom_glow, 1e-6f);
  EXPECT_LT(mean_abs_difference(start, next), 0.5);
  EXPECT_GT(lit_pixels(start, 40), 640 * 480 / 4) << "the mesh and its glow are in view";
}

// The scene brackets itself in its own attribute push: called without the dispatcher's, it
// leaves the enables, blending, viewport, colour and binding as it found them.
TEST_F(ZoomGlow, RestoresEveryAttributeItChanges) {
  glViewport(10, 20, 300, 200);
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glShadeModel(GL_FLAT);
  glColor3f(0.25f, 0.5f, 0.75f);
  glBindTexture(GL_TEXTURE_2D, tex_kounos);
  while (glGetError() != GL_NO_ERROR) {
  }
  scene_zoom_glow(0.7f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLint viewport[4], src = 0, dst = 0, shade = 0, bound = 0;
  GLfloat colour[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(viewport[0], 10);
  EXPECT_EQ(viewport[1], 20);
  EXPECT_EQ(viewport[2], 300);
  EXPECT_EQ(viewport[3], 200);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(src, GL_DST_COLOR);
  EXPECT_EQ(dst, GL_ZERO);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_EQ(shade, GL_FLAT);
  EXPECT_EQ(GLuint(bound), tex_kounos);
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
  EXPECT_FLOAT_EQ(colour[2], 0.75f);
  glViewport(0, 0, 640, 480);
  glDisable(GL_BLEND);
  glShadeModel(GL_SMOOTH);
  glColor3f(1, 1, 1);
}

// The share of the middle half of the screen, where the pair tumbles and its glow is brightest,
// that is white.
double middle_white_share(const Frame& frame) {
  const Region middle = screen_region(0.25, 0.25, 0.75, 0.75);
  long white = 0;
  for (int y = middle.y0; y < middle.y1; ++y)
    for (int x = middle.x0; x < middle.x1; ++x) white += is_white(frame.pixel(x, y));
  return double(white) / ((middle.x1 - middle.x0) * (middle.y1 - middle.y0));
}

// The mesh pair reads as a shape, not a white blob: the zoom-blurred glow of the slender cage
// and its plain white copy, over the dark water and the dimmed text tile, leaves at most a
// small share of each mid-shot frame (half-way between two cuts, away from the flash) white,
// and the middle half of the screen keeps most of its pixels off white, so the struts and
// spikes show through the glow (with the bulkier cage the middle went white in every shot).
TEST_F(ZoomGlow, TheMeshPairIsNotAWhiteBlob) {
  if (!texture_has_image(tex_red6envi) || !texture_has_image(tex_watenvi))
    GTEST_SKIP() << "red6envi.jpg or watenvi.jpg missing: untextured, the frame saturates";
  std::vector<double> white;
  for (int shot = 1; shot < 16; ++shot) {
    const float t = 0.125f * shot;
    const Frame frame = draw_scene(scene_zoom_glow, t, shot % 4 ? "" : frame_name("zoom_glow", t));
    white.push_back(measure_exposure(frame.rgb.data(), frame.rgb.size() / 3).white);
    EXPECT_LT(middle_white_share(frame), 1.0 / 3)
        << "the middle of the screen is a white blob at t = " << t;
  }
  expect_mostly_off_white(white);
}

// Just after each cut the flash of 0.4 is still high (it peaks at the cut and fades over the
// shot's first half): a sixty-fourth and a thirty-second of a unit later the glow of the pair
// over it still leaves two thirds of the middle of the screen off white, so the struts and
// spikes read through it (with the denser cage, 40-70 % of the middle went white there).
TEST_F(ZoomGlow, TheMeshPairIsNotAWhiteBlobJustAfterTheCuts) {
  if (!texture_has_image(tex_red6envi) || !texture_has_image(tex_watenvi))
    GTEST_SKIP() << "red6envi.jpg or watenvi.jpg missing: untextured, the frame saturates";
  std::vector<double> middle;
  for (int shot = 0; shot < 16; ++shot)
    for (double after : {1.0 / 64, 1.0 / 32}) {
      const float t = static_cast<float>(0.125 * shot + 0.0625 + after);
      const Frame frame =
          draw_scene(scene_zoom_glow, t, shot % 5 ? "" : frame_name("zoom_glow_cut", t));
      middle.push_back(middle_white_share(frame));
      EXPECT_LT(middle.back(), 1.0 / 3) << "the middle of the screen is a white blob at t = " << t;
    }
  RecordProperty("median_middle_white", std::to_string(quantile(middle, 0.5)));
  RecordProperty("worst_middle_white", std::to_string(quantile(middle, 1)));
}

}  // namespace
