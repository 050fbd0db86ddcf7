// The icosahedron mirror: a defined picture at t = 0 (where the eye direction is the zero
// vector), the mirror copy taken from this frame's picture, and the closing field of view.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"
#include "support/white_share.h"

namespace {

class IcosahedronMirror : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
  Frame draw(float t) {
    EXPECT_EQ(run_scene(scene_icosahedron_mirror, t), GLenum(GL_NO_ERROR)) << "t = " << t;
    return read_frame();
  }
};

// At t = 0 the eye direction (sin 0, sin 0, sin 0) has no length; the frame must still show
// the icosahedron around the camera, as in the frames right after it.
TEST_F(IcosahedronMirror, TheFirstInstantShowsTheSamePictureAsTheNextOnes) {
  draw(0);  // lets the glow pass of the frames below see a mirror copy of this scene
  const Frame just_after = draw(1.0f / 4096);
  const Frame at_zero = draw(0);
  save_frame(at_zero, "icosahedron_mirror_t0");
  EXPECT_GT(at_zero.mean(0, 0, 640, 480).r, 20.0) << "the icosahedron should fill the screen";
  EXPECT_LT(mean_abs_difference(at_zero, just_after, {0, 0, 640, 480}), 6.0);
}

double luminance(const unsigned char* p) {
  return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

// Mesh 14 is mapped with the middle 256x256 of this very frame, taken before mesh 14 is drawn:
// away from mesh 14 that copy matches the finished picture there. The thick mirror tube covers
// much of the middle, so the two agree clearly but not closely.
TEST_F(IcosahedronMirror, TheMirrorTextureIsACopyOfTheMiddleOfThisFrame) {
  const Frame frame = draw(0.8f);
  save_frame(frame, "icosahedron_mirror_t0.80");
  std::vector<unsigned char> copy(256 * 256 * 3);
  GLint width = 0, height = 0;
  glBindTexture(GL_TEXTURE_2D, plasma_texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 256);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, copy.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Pearson correlation of luminance between the copy and the screen block it came from.
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  const int n = 256 * 256;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double a = luminance(&copy[(size_t(y) * 256 + x) * 3]);
      const double b = luminance(frame.pixel(192 + x, 112 + y));
      sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
    }
  const double cov = sab / n - sa / n * (sb / n);
  const double var_a = saa / n - sa / n * (sa / n), var_b = sbb / n - sb / n * (sb / n);
  ASSERT_GT(var_a, 1.0) << "the copy is flat";
  const double correlation = cov / std::sqrt(var_a * var_b);
  RecordProperty("correlation", std::to_string(correlation));
  EXPECT_GT(correlation, 0.35);
}

// Over the last quarter unit the field of view closes from 110 to 1 degree, so the last
// frames blow up a tiny part of the icosahedron into smooth colour.
TEST_F(IcosahedronMirror, TheFieldOfViewClosesAtTheEnd) {
  const Frame wide = draw(1.7f);
  const Frame narrow = draw(1.999f);
  save_frame(wide, "icosahedron_mirror_t1.70");
  save_frame(narrow, "icosahedron_mirror_t1.999");
  // Away from the middle, where mesh 14 sits.
  const double wide_detail = detail(wide, {0, 0, 160, 480}) + detail(wide, {480, 0, 640, 480});
  const double narrow_detail =
      detail(narrow, {0, 0, 160, 480}) + detail(narrow, {480, 0, 640, 480});
  RecordProperty("detail_ratio", std::to_string(narrow_detail / wide_detail));
  EXPECT_LT(narrow_detail, 0.3 * wide_detail);
}

// Both objects turn by whole steps of 60 degrees per half unit: the turn carries on across a
// half-unit boundary instead of jumping back, so the frames on either side nearly match. The
// one exception is where a turn value reaches an even number (t = 1): the third axis
// component, a triangle wave of the negated value, wraps from -2.5 to -0.5 there, so both
// objects snap to a new attitude.
TEST_F(IcosahedronMirror, TheTurnsCarryOnAcrossHalfUnitsAndSnapAtTheEvenOne) {
  constexpr float step = 1.0f / 4096;
  for (float boundary : {0.5f, 1.0f, 1.5f}) {
    draw(boundary - 2 * step);
    const Frame before = draw(boundary - step);
    const Frame after = draw(boundary);
    const double change = mean_abs_difference(before, after, {0, 0, 640, 480});
    if (boundary == 1.0f) {
      EXPECT_GT(change, 20.0) << "t = " << boundary;
    } else {
      EXPECT_LT(change, 8.0) << "t = " << boundary;
    }
  }
}

TEST_F(IcosahedronMirror, DrawsWithoutOpenGlErrorsAcrossItsInterval) {
  for (float t : {0.0f, 0.0625f, 0.25f, 0.5f, 0.74f, 1.0f, 1.75f, 1.9f, 1.999f}) {
    const Frame frame = draw(t);
    char name[64];
    snprintf(name, sizeof name, "icosahedron_mirror_run_t%.3f", t);
    save_frame(frame, name);
    EXPECT_GT(frame.max_channel(0, 0, 640, 480), 40) << "t = " << t;
  }
}

// The facets read under the blocky glow: "red4envi.jpg" keeps its hall deep and its light in the
// windows and the grid, so the glow of the whole picture added over it leaves mid-beat frames
// mostly off white.
TEST_F(IcosahedronMirror, TheFacetsReadUnderTheBlockyGlow) {
  if (!texture_has_image(tex_red4envi)) GTEST_SKIP() << "red4envi.jpg missing";
  expect_mostly_off_white(white_shares(scene_icosahedron_mirror, 0.125f, 1.75f, 0.125f));
}

}  // namespace
