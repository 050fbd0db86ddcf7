// Frame capture into the glow atlas and the two glow composites, drawn headless.
#include "toolkit/glow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "toolkit/gl_scene.h"

using namespace toolkit_test;

namespace {

struct AtlasRect {
  int x0, y0, x1, y1;  // texels, x1 and y1 exclusive
};
constexpr AtlasRect level_rects[4] = {
    {0, 0, 32, 32}, {112, 0, 128, 16}, {120, 120, 128, 128}, {0, 124, 4, 128}};

constexpr std::array<double, 4> soft_weights = {0.75, 1, 1.25, 1.75};
constexpr std::array<double, 4> blocky_weights = {1, 0.5, 0.25, 0.125};

int level_at(int x, int y) {
  for (int i = 0; i < 4; ++i) {
    const AtlasRect& r = level_rects[i];
    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return i;
  }
  return -1;
}

class Glow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
    reset_gl();
    reset_capture_texture();
  }

  // A picture whose lower-left 128x128 corner is uniform grey, the rest another colour.
  void capture_uniform_corner(int grey) {
    reset_gl();
    glClearColor(0.2f, 0.6f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fill_pixels(0, 0, 128, 128, {grey, grey, grey});
    capture_glow_levels(128, 128);
  }
};

TEST_F(Glow, AtlasHoldsTheCornerInTheFourLevelRectanglesAndBlackElsewhere) {
  capture_uniform_corner(128);
  int width = 0, height = 0;
  const std::vector<unsigned char> atlas = read_texture(0, &width, &height);
  ASSERT_EQ(width, 128);
  ASSERT_EQ(height, 128);
  int wrong = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const int expected = level_at(x, y) >= 0 ? 128 : 0;
      for (int k = 0; k < 3; ++k)
        if (std::abs(atlas[(y * 128 + x) * 3 + k] - expected) > 1) ++wrong;
    }
  EXPECT_EQ(wrong, 0);

  // The window is black but for the atlas left in its lower-left corner.
  const Frame frame = read_frame();
  save_frame(frame, "glow_atlas_window");
  EXPECT_EQ(frame.max_channel(128, 0, 640, 480), 0);
  EXPECT_EQ(frame.max_channel(0, 128, 128, 480), 0);
  EXPECT_TRUE(near_colour(pixel_colour(frame, 10, 10), {128, 128, 128}, 1));
  EXPECT_TRUE(near_colour(pixel_colour(frame, 60, 60), {0, 0, 0}, 0));
}

TEST_F(Glow, EveryLevelIsTheWholeCornerUprightReducedOnce) {
  // Four quadrants of distinct colours; each level must show all four in place.
  reset_gl();
  const Colour quadrant[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  fill_pixels(0, 0, 64, 64, quadrant[0]);
  fill_pixels(64, 0, 128, 64, quadrant[1]);
  fill_pixels(0, 64, 64, 128, quadrant[2]);
  fill_pixels(64, 64, 128, 128, quadrant[3]);
  capture_glow_levels(128, 128);
  int width = 0, height = 0;
  const std::vector<unsigned char> atlas = read_texture(0, &width, &height);
  ASSERT_EQ(width, 128);
  for (int level = 0; level < 4; ++level) {
    const AtlasRect& r = level_rects[level];
    const int side = r.x1 - r.x0;
    for (int q = 0; q < 4; ++q) {
      // Centre texel of the quadrant (the 4x4 level has 2x2 texel quadrants: take the
      // texel inside it).
      const int x = r.x0 + (q % 2) * side / 2 + side / 4;
      const int y = r.y0 + (q / 2) * side / 2 + side / 4;
      const unsigned char* p = &atlas[(y * 128 + x) * 3];
      EXPECT_TRUE(near_colour({p[0], p[1], p[2]}, quadrant[q], 2))
          << "level " << level + 1 << " quadrant " << q << " got " << int(p[0]) << "," << int(p[1])
          << "," << int(p[2]);
    }
  }
}

TEST_F(Glow, SoftGlowOfWhiteLevelsOverBlackIsFullWhite) {
  capture_uniform_corner(255);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_glow_soft(1);
  const Frame frame = read_frame();
  save_frame(frame, "glow_soft_white_levels");
  EXPECT_EQ(frame.mean().r, 255);
  EXPECT_EQ(frame.mean().g, 255);
  EXPECT_EQ(frame.mean().b, 255);
}

// Inside the levels every composite adds, per level, its weight times the strength (a vertex
// colour, so OpenGL clamps it to 1) times the level's grey. Measured away from the outer half
// texel of the 4x4 level, where the soft filter blends in the black around the level.
struct CompositeCase {
  const char* name;
  void (*draw)(float);
  float strength;
  int grey;
  std::array<double, 4> weights;
};

std::ostream& operator<<(std::ostream& out, const CompositeCase& c) {
  return out << c.name;
}

class GlowComposite : public Glow, public ::testing::WithParamInterface<CompositeCase> {};

TEST_P(GlowComposite, AddsItsWeightedLevelsToThePicture) {
  const CompositeCase& c = GetParam();
  capture_uniform_corner(c.grey);
  glClearColor(20 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  c.draw(c.strength);
  const Frame frame = read_frame();
  save_frame(frame, std::string("glow_") + c.name);
  double gain = 0;
  for (double w : c.weights) gain += std::fmin(1, w * c.strength);
  const double expected = std::fmin(255, 20 + gain * c.grey);
  const Rgb middle = frame.mean(90, 70, 550, 410);
  EXPECT_NEAR(middle.r, expected, 2.5);
  EXPECT_NEAR(middle.g, expected, 2.5);
  EXPECT_NEAR(middle.b, expected, 2.5);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, GlowComposite,
    ::testing::Values(CompositeCase{"soft_full", draw_glow_soft, 1, 40, soft_weights},
                      CompositeCase{"soft_half", draw_glow_soft, 0.5, 80, soft_weights},
                      CompositeCase{"soft_scene", draw_glow_soft, 0.3f, 150, soft_weights},
                      CompositeCase{"blocky_full", draw_glow_blocky, 1, 100, blocky_weights},
                      CompositeCase{"blocky_clamped", draw_glow_blocky, 1, 255, blocky_weights},
                      CompositeCase{"blocky_weak", draw_glow_blocky, 0.4f, 200, blocky_weights}),
    [](const auto& info) { return std::string(info.param.name); });

// An atlas made by hand on capture_texture: only level `lit` holds grey `grey`.
void upload_single_level_atlas(int lit, int grey) {
  std::vector<unsigned char> atlas(128 * 128 * 3, 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      if (level_at(x, y) == lit)
        for (int k = 0; k < 3; ++k) atlas[(y * 128 + x) * 3 + k] = (unsigned char)grey;
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 128, 128, 0, GL_RGB, GL_UNSIGNED_BYTE, atlas.data());
}

TEST_F(Glow, EachLevelIsAddedWithItsOwnWeight) {
  for (int level = 0; level < 4; ++level)
    for (bool blocky : {false, true}) {
      reset_gl();
      upload_single_level_atlas(level, 200);
      if (blocky)
        draw_glow_blocky(0.5f);
      else
        draw_glow_soft(0.5f);
      const double weight = (blocky ? blocky_weights : soft_weights)[level];
      const Rgb middle = read_frame().mean(300, 220, 340, 260);
      EXPECT_NEAR(middle.r, 200 * weight * 0.5, 1.01)
          << (blocky ? "blocky" : "soft") << " level " << level + 1;
    }
}

TEST_F(Glow, EachOperationSetsItsOwnSamplingOfTheCaptureTexture) {
  // Whatever wrap and filter capture_texture held before, every operation gives the same
  // picture: a corner bright along its left edge, blurred with a strong drift, then composited.
  auto run = [](GLint wrap, GLint filter, bool blocky) {
    reset_gl();
    reset_capture_texture();
    fill_pixels(0, 0, 20, 128, {255, 255, 255});
    fill_pixels(60, 60, 70, 70, {255, 128, 0});
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    capture_zoom_blur(128, 128, 5, 1);
    int width = 0, height = 0;
    std::vector<unsigned char> atlas = read_texture(0, &width, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glClear(GL_COLOR_BUFFER_BIT);
    if (blocky)
      draw_glow_blocky(0.5f);
    else
      draw_glow_soft(0.2f);
    return std::pair{atlas, read_frame().rgb};
  };
  for (bool blocky : {false, true}) {
    const auto reference = run(GL_CLAMP, GL_LINEAR, blocky);
    for (auto [wrap, filter] :
         {std::pair{GL_REPEAT, GL_LINEAR}, {GL_REPEAT, GL_NEAREST}, {GL_CLAMP, GL_NEAREST}}) {
      const auto other = run(wrap, filter, blocky);
      EXPECT_EQ(other.first, reference.first) << "blur, wrap " << wrap << " filter " << filter;
      EXPECT_EQ(other.second, reference.second)
          << (blocky ? "blocky" : "soft") << ", wrap " << wrap << " filter " << filter;
    }
  }
}

TEST_F(Glow, BlockyGlowShowsTheCoarsestLevelAsVisibleBlocks) {
  // A single bright spot in the corner: blocky (nearest) keeps hard steps, soft blends them.
  reset_gl();
  fill_pixels(48, 48, 80, 80, {255, 255, 255});
  capture_glow_levels(128, 128);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_glow_blocky(1);
  const Frame blocky = read_frame();
  save_frame(blocky, "glow_blocky_spot");
  reset_gl();
  fill_pixels(48, 48, 80, 80, {255, 255, 255});
  capture_glow_levels(128, 128);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_glow_soft(0.25f);
  const Frame soft = read_frame();
  save_frame(soft, "glow_soft_spot");
  // Count distinct grey values along the middle row: a few plateaus for blocky, a ramp for soft.
  auto distinct = [](const Frame& f) {
    bool seen[256] = {};
    int n = 0;
    for (int x = 0; x < 640; ++x) {
      const int v = f.pixel(x, 240)[0];
      if (!seen[v]) ++n;
      seen[v] = true;
    }
    return n;
  };
  EXPECT_LE(distinct(blocky), 12);
  EXPECT_GE(distinct(soft), 40);
  // Both are brightest in the middle and dark at the edges.
  EXPECT_GT(blocky.pixel(320, 240)[0], 200);
  EXPECT_LT(blocky.pixel(5, 240)[0], 40);
}

TEST_F(Glow, ZoomBlurSpreadsAboutTheCentreAndDriftsAgainstItsDrift) {
  // Centroid of the blurred image, read from the 32x32 first atlas level.
  auto centroid = [](float dx, float dy) {
    reset_gl();
    reset_capture_texture();
    fill_pixels(60, 60, 68, 68, {255, 255, 255});
    capture_zoom_blur(128, 128, dx, dy);
    int width = 0, height = 0;
    const std::vector<unsigned char> atlas = read_texture(0, &width, &height);
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const double v = atlas[(y * 128 + x) * 3];
        sum += v;
        sx += v * (x + 0.5);
        sy += v * (y + 0.5);
      }
    return std::array<double, 3>{sx / sum, sy / sum, sum};
  };
  const auto still = centroid(0, 0);
  EXPECT_NEAR(still[0], 16, 0.3);
  EXPECT_NEAR(still[1], 16, 0.3);
  // The blur smears the 8x8 spot far beyond its own 2x2 texels in the level.
  EXPECT_GT(still[2], 255 * 4 * 1.5);

  const auto right = centroid(1, 0);
  EXPECT_LT(right[0], still[0] - 2);
  EXPECT_NEAR(right[1], 16, 0.3);
  const auto up = centroid(0, 1);
  EXPECT_LT(up[1], still[1] - 2);
  EXPECT_NEAR(up[0], 16, 0.3);
}

TEST_F(Glow, ZoomBlurAddsItsThirtyWeightsAndNothingBeyondTheCopies) {
  // A uniform corner of grey 0.2: where all thirty copies cover it, 0.2 + 2.325 x 0.2.
  auto blurred_level_one = [](float dx) {
    reset_gl();
    reset_capture_texture();
    fill_pixels(0, 0, 128, 128, {51, 51, 51});
    capture_zoom_blur(128, 128, dx, 0);
    int width = 0, height = 0;
    return read_texture(0, &width, &height);
  };
  const std::vector<unsigned char> still = blurred_level_one(0);
  for (int y = 0; y < 32; y += 5)
    for (int x = 0; x < 32; x += 5) EXPECT_NEAR(still[(y * 128 + x) * 3], 51 * 3.325, 2);
  // Drifting hard to the left, the copies slide out of the corner: the left edge keeps the
  // first seven passes (weights 0.15 .. 0.12), the right edge only the first, unmoved one.
  // Beyond a copy's edge the clamp adds the black border, not the edge texels.
  const std::vector<unsigned char> drifted = blurred_level_one(3);
  EXPECT_NEAR(drifted[(16 * 128 + 0) * 3], 51 * 1.945, 3);
  EXPECT_NEAR(drifted[(16 * 128 + 31) * 3], 51 * 1.15, 3);
}

TEST_F(Glow, SoftGlowBlendsTheClampBorderAtTheWindowEdge) {
  // At the left edge the two left-hand levels sample half border colour (black), the two
  // right-hand ones half the black texels beside them.
  reset_gl();
  for (int level = 0; level < 4; ++level) {
    upload_single_level_atlas(level, 200);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_glow_soft(0.2f);
    const Frame frame = read_frame();
    const double middle = frame.mean(300, 220, 340, 260).r;
    const double edge = frame.pixel(0, 240)[0];
    EXPECT_NEAR(edge / middle, 0.51, 0.03) << "level " << level + 1;
  }
}

TEST_F(Glow, CapturesClearTheWholeDepthBufferToFar) {
  for (bool blur : {false, true}) {
    reset_gl();
    glEnable(GL_DEPTH_TEST);
    fill_pixels(0, 0, 640, 480, {90, 90, 90}, -0.9f);  // near everywhere
    glDisable(GL_DEPTH_TEST);
    if (blur)
      capture_zoom_blur(128, 128, 0, 0);
    else
      capture_glow_levels(128, 128);
    // Anything drawn afterwards passes the depth test, inside the corner and out of it.
    glEnable(GL_DEPTH_TEST);
    fill_pixels(0, 0, 640, 480, {255, 255, 255}, 0.9f);
    glDisable(GL_DEPTH_TEST);
    const Frame frame = read_frame();
    EXPECT_EQ(frame.mean().r, 255) << (blur ? "zoom blur" : "glow levels");
  }
}

TEST_F(Glow, EveryOperationLeavesTheUnitOrthoProjectionAndIdentityModelView) {
  const std::function<void()> calls[] = {
      [] { capture_glow_levels(128, 128); }, [] { capture_zoom_blur(128, 128, 0.5f, -0.5f); },
      [] { draw_glow_soft(0.3f); }, [] { draw_glow_blocky(0.4f); }};
  for (const auto& call : calls) {
    reset_gl();
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, 1.2, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 2, 2);
    glMatrixMode(GL_MODELVIEW);
    call();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // A quad over (0.5, 0.5)-(1, 1) drawn without reloading any matrix covers the upper right
    // quarter of the window.
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(1, 0.5f);
    glVertex2f(1, 1);
    glVertex2f(0.5f, 1);
    glEnd();
    const Frame frame = read_frame();
    EXPECT_EQ(frame.mean(320, 240, 640, 480).r, 255);
    EXPECT_EQ(frame.max_channel(0, 0, 320, 480), 0);
    EXPECT_EQ(frame.max_channel(320, 0, 640, 240), 0);
    const auto texture = current_matrix(GL_TEXTURE_MATRIX);
    EXPECT_EQ(texture[0], 1);
  }
}

TEST_F(Glow, GlowOverATestPicture) {
  // A white ring as glow source in the corner, then a picture and the soft glow over it.
  reset_gl();
  fill_pixels(40, 40, 88, 88, {255, 200, 120});
  fill_pixels(52, 52, 76, 76, {0, 0, 0});
  capture_glow_levels(128, 128);
  glClearColor(0.05f, 0.05f, 0.15f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  fill_pixels(200, 120, 440, 360, {255, 200, 120});
  fill_pixels(260, 180, 380, 300, {13, 13, 38});
  draw_glow_soft(0.3f);
  const Frame frame = read_frame();
  save_frame(frame, "glow_soft_over_picture");
  // The halo lifts the background around the shape and fades toward the corners.
  EXPECT_GT(frame.mean(150, 230, 190, 250).r, frame.mean(0, 0, 20, 20).r + 20);
}

}  // namespace
