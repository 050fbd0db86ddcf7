// The shared warp grid: its three fills checked against the formulas worked out here, and the
// three warps drawn headless through small fixture textures.
#define GL_GLEXT_PROTOTYPES 1
#include "toolkit/warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "assets/textures.h"
#include "support/case_names.h"
#include "toolkit/gl_scene.h"

using namespace toolkit_test;

namespace {

constexpr double pi = 3.14159265358979323846;

// The grid has 21 rows of 41 points, stored row by row, each point a (u, v) pair. The pointer
// leads into the live grid, so its values change with the next fill; tests that need the old ones
// copy them first.
const float* grid(int r, int c) {
  return warp_grid[r * 41 + c];
}

// A 64x64 picture to look at: colour bands across, a gradient down, a dark frame.
GLuint make_test_picture() {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool edge = x < 3 || y < 3 || x > 60 || y > 60;
      const bool line = x % 16 == 0 || y % 16 == 0;
      const int band = x / 16;
      // The four 16-texel bands differ in red and green, except that band 2 shares red 40 and
      // green 50 with no other band and has a flat blue of 230. In the others blue grows by 2 per
      // row, which gives the gradient.
      int r = band == 0 || band == 3 ? 230 : 40, g = band == 1 || band == 3 ? 200 : 50,
          b = band == 2 ? 230 : 60 + 2 * y;
      if (line) r = g = b = 250;
      // Comes after the line colour so that the frame wins where both apply: texel (16, 0) ends at
      // 10, not 250.
      if (edge) r = g = b = 10;
      rgb.push_back((unsigned char)r);
      rgb.push_back((unsigned char)g);
      rgb.push_back((unsigned char)std::min(b, 255));
    }
  return make_texture(64, 64, rgb, GL_LINEAR);
}

// Opens the context and resets the GL state before each test; a skip in SetUp keeps the test body
// from running. The warp grid is global and the depth phase blends into its old values, so tests
// that check those values first call draw_warp_depth with t below 0.125, which overwrites every
// point.
class Warp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
    reset_gl();
  }

  // The depth phase reads the 41x21 pixels at the window's origin.
  static void clear_depth_picture() {
    // draw_warp_depth leaves a 640x480 viewport behind, so the small one is set again before
    // anything is drawn into the picture. glClear ignores the viewport: the whole depth buffer
    // becomes 1, the farthest value, which counts as empty.
    glViewport(0, 0, 41, 21);
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
};

// ---- fills ----

TEST_F(Warp, StretchFillMatchesItsFormula) {
  for (auto [a, b] : {std::pair{0.0f, 0.0f}, {0.6f, -1.3f}, {-2.2f, 0.45f}}) {
    warp_stretch(a, b);
    for (int r = 0; r <= 20; r += 4)
      for (int c = 0; c <= 40; c += 5) {
        // The shrink point, where the distance is zero, lies at column 20 - 9.75a and row 10 - 4b:
        // for (0.6, -1.3) that is column 14.15, row 15.2. The casts to float round the
        // intermediate values before they are used further, keeping the result within the few
        // units in the last place that EXPECT_FLOAT_EQ allows.
        const double dx = float(9.75 * a + c - 20), dy = float(4.0 * b + r - 10);
        const double s = float(1e-5 * std::hypot(dx, dy));
        EXPECT_FLOAT_EQ(grid(r, c)[0], float((c - 20) * s)) << r << "," << c;
        EXPECT_FLOAT_EQ(grid(r, c)[1], float((r - 10) * s)) << r << "," << c;
      }
  }
}

TEST_F(Warp, StretchAboutTheCentreIsSymmetricAndShrinkPointMovesWithA) {
  warp_stretch(0, 0);
  EXPECT_EQ(grid(10, 20)[0], 0);
  EXPECT_EQ(grid(10, 20)[1], 0);
  for (int r = 0; r <= 20; ++r)
    for (int c = 0; c <= 40; ++c) {
      // Points opposite each other through the centre have equal distances and opposite offsets,
      // so both coordinates only change sign.
      EXPECT_FLOAT_EQ(grid(r, c)[0], -grid(20 - r, 40 - c)[0]);
      EXPECT_FLOAT_EQ(grid(r, c)[1], -grid(20 - r, 40 - c)[1]);
    }
  // Far corners: offset (20, 10) times distance sqrt(500) times 1e-5.
  EXPECT_NEAR(grid(20, 40)[0], 20 * 1e-5 * std::sqrt(500.0), 1e-7);
  EXPECT_NEAR(grid(20, 40)[1], 10 * 1e-5 * std::sqrt(500.0), 1e-7);
  // a = 20 / 9.75 puts the shrink point on column 0.
  warp_stretch(float(20 / 9.75), 0);
  // Column 20 - 9.75 * (20 / 9.75) = 0 on row 10 has distance zero, so the scale is zero although
  // the column offset is -20.
  EXPECT_NEAR(grid(10, 0)[0], 0, 1e-9);
  EXPECT_NEAR(grid(10, 0)[1], 0, 1e-9);
  EXPECT_NEAR(grid(10, 40)[0], 20 * 40e-5, 1e-7);  // 40 columns from the shrink point
}

TEST_F(Warp, WobbleFillMatchesItsFormula) {
  for (float p : {0.0f, 0.37f, 2.5f, -1.1f}) {
    warp_wobble(p);
    for (int r = 0; r <= 20; r += 3)
      for (int c = 0; c <= 40; c += 7) {
        // Without the sines the grid covers half the texture each way, 0 to 0.5, and each
        // coordinate strays by at most 0.04. At p = 0 the point (0, 0) gets u = 0.02 * sin(1),
        // about 0.0168, and v = 0.
        const double u = 0.0125 * c + 0.02 * (std::sin(1.7 * pi * p + 0.33 * r) -
                                              std::sin(3.6 * pi * p - std::cos(0.4 * c)));
        const double v =
            0.025 * r - 0.5 * p +
            0.02 * (std::sin(0.5 * c - 4.2 * pi * p) + std::sin(1.8 * pi * p + std::sin(0.3 * r)));
        EXPECT_NEAR(grid(r, c)[0], u, 1e-6) << p << ": " << r << "," << c;
        EXPECT_NEAR(grid(r, c)[1], v, 1e-6) << p << ": " << r << "," << c;
      }
  }
}

// ---- depth warp, zoom-in phase ----

TEST_F(Warp, DepthWarpAtZeroShowsTheCentreTexelEverywhere) {
  // Texel grid whose four middle texels (the texture's centre) share one colour.
  std::vector<unsigned char> rgb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // (0.5, 0.5) is the corner where these four texels meet, so rounding may pick any of them;
      // one shared colour keeps the result the same.
      const bool middle = (x == 3 || x == 4) && (y == 3 || y == 4);
      for (int v : middle ? Colour{250, 10, 10} : texel_colour(x, y))
        rgb.push_back((unsigned char)v);
    }
  // draw_warp_depth takes its picture from this global, so each test sets it and deletes the
  // texture itself.
  tex_3dstylee = make_texture(8, 8, rgb);
  draw_warp_depth(0);
  for (int r = 0; r <= 20; ++r)
    for (int c = 0; c <= 40; ++c) {
      // At t = 0 the scale 64 t * t is 0, which folds every point onto the centre exactly.
      EXPECT_EQ(grid(r, c)[0], 0.5f);
      EXPECT_EQ(grid(r, c)[1], 0.5f);
    }
  const Frame frame = read_frame();
  const Rgb mean = frame.mean();
  EXPECT_EQ(mean.r, 250);
  EXPECT_EQ(mean.g, 10);
  EXPECT_EQ(mean.b, 10);
  glDeleteTextures(1, &tex_3dstylee);
}

TEST_F(Warp, DepthWarpZoomShowsTheMiddleTexelsUprightAtASixteenth) {
  tex_3dstylee = make_texel_grid_texture();
  // If the additive blending below stayed in force, adding to white would saturate to white and
  // the texel colours would be lost.
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);  // the warp is opaque whatever the caller left on
  glBlendFunc(GL_ONE, GL_ONE);
  draw_warp_depth(0.0625f);
  glDisable(GL_BLEND);
  // s = 0.25: u = 0.5 + 0.00625 (c - 20), v = 0.5 - 0.0125 (r - 10), row 0 at the bottom.
  EXPECT_FLOAT_EQ(grid(0, 0)[0], 0.375f);
  EXPECT_FLOAT_EQ(grid(0, 0)[1], 0.625f);
  EXPECT_FLOAT_EQ(grid(20, 40)[0], 0.625f);
  EXPECT_FLOAT_EQ(grid(20, 40)[1], 0.375f);
  // The visible span 0.375 to 0.625 is 3 to 5 in units of the texture's 8 texels, so only texels 3
  // and 4 show, meeting at the middle of the screen.
  const Frame frame = read_frame();
  // Texture rows grow downward on the screen: the top half shows row 3, the bottom row 4.
  EXPECT_TRUE(near_colour(pixel_colour(frame, 100, 380), texel_colour(3, 3), 0));
  EXPECT_TRUE(near_colour(pixel_colour(frame, 540, 380), texel_colour(4, 3), 0));
  EXPECT_TRUE(near_colour(pixel_colour(frame, 100, 100), texel_colour(3, 4), 0));
  EXPECT_TRUE(near_colour(pixel_colour(frame, 540, 100), texel_colour(4, 4), 0));
  glDeleteTextures(1, &tex_3dstylee);
}

struct PhaseCase {
  float t;
  bool depth_phase;
};

std::ostream& operator<<(std::ostream& out, const PhaseCase& c) {
  return out << "t " << shortest(c.t);
}

// Warp supplies the context and the GL reset, WithParamInterface adds GetParam; both are needed
// because Warp itself takes no parameter.
class DepthPhase : public Warp, public ::testing::WithParamInterface<PhaseCase> {};

// At t = 0.125 the zoom scale 64 t * t reaches 1, where the zoom formula equals the plain mapping
// that the depth phase eases toward. The cases on both sides of the switch therefore need a grid
// that differs from that mapping to tell the two phases apart.
TEST_P(DepthPhase, SwitchesAtExactlyAnEighth) {
  const PhaseCase& c = GetParam();
  tex_3dstylee = make_texel_grid_texture();
  draw_warp_depth(0.1f);  // s = 0.64
  float before[21 * 41][2];
  std::memcpy(before, warp_grid, sizeof before);
  clear_depth_picture();
  draw_warp_depth(c.t);
  const double s = float(64.0 * c.t * c.t);
  for (auto [r, col] : {std::pair{0, 0}, {5, 33}, {19, 39}, {20, 17}, {8, 40}, {20, 40}}) {
    double u, v;
    // The depth phase compares each point with its neighbours at r + 1 and c + 1, which row 20 and
    // column 40 lack, so those points keep their old values. Elsewhere the new value is nine
    // tenths old and one tenth plain mapping: at (5, 33) u goes from 0.708 to 0.6372 + 0.0825 =
    // 0.7197. The empty depth picture has no slopes to add.
    if (c.depth_phase && r < 20 && col < 40) {
      u = 0.9 * before[r * 41 + col][0] + 0.1 * (0.025 * col);
      v = 0.9 * before[r * 41 + col][1] + 0.1 * (1 - 0.05 * r);
    } else if (c.depth_phase) {
      u = before[r * 41 + col][0];
      v = before[r * 41 + col][1];
    } else {
      u = 0.5 + 0.025 * (col - 20) * s;
      v = 0.5 - 0.05 * (r - 10) * s;
    }
    EXPECT_FLOAT_EQ(grid(r, col)[0], float(u)) << r << "," << col;
    EXPECT_FLOAT_EQ(grid(r, col)[1], float(v)) << r << "," << col;
  }
  glDeleteTextures(1, &tex_3dstylee);
}

// nextafter gives the largest float below 0.125, which must still zoom.
INSTANTIATE_TEST_SUITE_P(Times, DepthPhase,
                         ::testing::Values(PhaseCase{0.12f, false},
                                           PhaseCase{std::nextafter(0.125f, 0.0f), false},
                                           PhaseCase{0.125f, true}, PhaseCase{0.4f, true}),
                         PrintedName());

// ---- depth warp, depth phase ----

TEST_F(Warp, EmptyDepthPictureEasesTowardThePlainUprightMapping) {
  tex_3dstylee = make_texel_grid_texture();
  draw_warp_depth(0);  // every point at (0.5, 0.5)
  clear_depth_picture();
  draw_warp_depth(1);
  EXPECT_FLOAT_EQ(grid(0, 0)[0], 0.45f);
  EXPECT_FLOAT_EQ(grid(0, 0)[1], float(0.45 + 0.1));
  EXPECT_FLOAT_EQ(grid(12, 30)[0], float(0.45 + 0.1 * 0.75));
  EXPECT_FLOAT_EQ(grid(12, 30)[1], float(0.45 + 0.1 * 0.4));
  // Each pass leaves 0.9 of the remaining distance, so after 300 about 2e-14 of it is left and
  // only float rounding counts.
  for (int frame = 0; frame < 300; ++frame) {
    clear_depth_picture();
    draw_warp_depth(1);
  }
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 40; ++c) {
      EXPECT_NEAR(grid(r, c)[0], 0.025 * c, 1e-6);
      EXPECT_NEAR(grid(r, c)[1], 1 - 0.05 * r, 1e-6);
    }
  // The top row and right column kept the zoom-in's centre.
  EXPECT_EQ(grid(20, 7)[0], 0.5f);
  EXPECT_EQ(grid(3, 40)[1], 0.5f);
  // Pixel (192, 144) is at (0.3, 0.3), so it shows texture (0.3, 0.7), which is 2.4 and 5.6 in
  // texels: texel (2, 5).
  const Frame frame = read_frame();
  // Upright: screen point (x, y up) shows texture (x, 1 - y).
  EXPECT_TRUE(
      near_colour(pixel_colour(frame, int(0.3 * 640), int(0.3 * 480)), texel_colour(2, 5), 0));
  EXPECT_TRUE(
      near_colour(pixel_colour(frame, int(0.8 * 640), int(0.7 * 480)), texel_colour(6, 2), 0));
  glDeleteTextures(1, &tex_3dstylee);
}

TEST_F(Warp, FailedDepthReadActsAsAnEmptyPicture) {
  tex_3dstylee = make_texel_grid_texture();
  draw_warp_depth(0);
  // A too small pixel-pack buffer makes the depth read fail and write nothing.
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
  // The depth picture needs 41 * 21 * 4 = 3444 bytes, so a read into these 4 fails with a GL
  // error.
  glBufferData(GL_PIXEL_PACK_BUFFER, 4, nullptr, GL_STREAM_READ);
  // Clears errors raised earlier, so that the one expected after the warp can only come from the
  // warp.
  while (glGetError() != GL_NO_ERROR) {
  }
  draw_warp_depth(1);
  // Shows that the read really failed; otherwise the grid checks below could pass on a depth
  // buffer that happened to be empty.
  EXPECT_NE(glGetError(), GLenum(GL_NO_ERROR));
  // While a pack buffer is bound, glReadPixels writes into it instead of client memory, so it is
  // unbound before any later read.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 40; ++c) {
      ASSERT_FLOAT_EQ(grid(r, c)[0], float(0.45 + 0.1 * 0.025 * c)) << r << "," << c;
      ASSERT_FLOAT_EQ(grid(r, c)[1], float(0.45 + 0.1 * (1 - 0.05 * r))) << r << "," << c;
    }
  glDeleteTextures(1, &tex_3dstylee);
}

TEST_F(Warp, DepthPhaseFollowsTheRelaxedDepthWithItsGain) {
  tex_3dstylee = make_texel_grid_texture();
  draw_warp_depth(0.11f);
  // The grid carries over from pass to pass, so each one blends into the last result, while the
  // near block moves back from depth 0.3 to 0.35 and 0.4.
  for (int pass = 0; pass < 3; ++pass) {
    // A near block and a farther one in the small depth picture.
    clear_depth_picture();
    glEnable(GL_DEPTH_TEST);
    fill_pixels(5, 3, 20, 12, {255, 255, 255}, -0.4f + 0.1f * pass);  // depth 0.3 ..
    fill_pixels(25, 8, 38, 19, {255, 255, 255}, 0.2f);                // depth 0.6
    glDisable(GL_DEPTH_TEST);
    float depth[21][41];
    // Read before the warp, which draws over the window. Row 0 is the bottom row, matching the
    // grid's row 0, and 41 floats fill 164 bytes, so the default row alignment adds no padding.
    glReadPixels(0, 0, 41, 21, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    ASSERT_NEAR(depth[6][10], 0.3 + 0.05 * pass, 1e-3);
    float before[21 * 41][2];
    std::memcpy(before, warp_grid, sizeof before);

    draw_warp_depth(0.5f);

    // Eight smoothing passes replace each inner value with the mean of itself and its four
    // neighbours. They work in place, so the left and lower neighbours are already new when a
    // value is computed; another loop order or a second array would give other numbers. The border
    // keeps the depth as read.
    for (int k = 0; k < 8; ++k)
      for (int r = 1; r < 20; ++r)
        for (int c = 1; c < 40; ++c)
          depth[r][c] = float(0.2 * (double(depth[r][c + 1]) + depth[r][c] + depth[r][c - 1] +
                                     depth[r + 1][c] + depth[r - 1][c]));
    float nearness = 0;
    for (int r = 1; r < 20; ++r)
      for (int c = 1; c < 40; ++c) nearness = float(nearness + (1.0 - depth[r][c]));
    // The gain falls as the picture fills with near depth. The 0.2 keeps the divisor above zero
    // for an empty picture, and a nearness above 50 bounds the gain at 200 / 50.2, just under 4.
    const double gain = float(200 / (nearness + 0.2));
    EXPECT_GT(nearness, 50);
    EXPECT_LT(gain, 4);
    for (int r = 0; r <= 20; ++r)
      for (int c = 0; c <= 40; ++c) {
        const float* was = before[r * 41 + c];
        double u = was[0], v = was[1];
        if (r < 20 && c < 40) {
          // The mapping is pushed along the depth's slope. With a gain of 2 and a depth 0.1
          // greater at the right neighbour, the target u moves by +0.2 and the grid by a tenth of
          // that, 0.02, in this frame.
          u = 0.9 * u + 0.1 * (0.025 * c - gain * (double(depth[r][c]) - depth[r][c + 1]));
          v = 0.9 * v + 0.1 * (1 - 0.05 * r + gain * (double(depth[r][c]) - depth[r + 1][c]));
        }
        ASSERT_NEAR(grid(r, c)[0], u, 2e-6) << pass << ": " << r << "," << c;
        ASSERT_NEAR(grid(r, c)[1], v, 2e-6) << pass << ": " << r << "," << c;
      }
  }
  glDeleteTextures(1, &tex_3dstylee);
}

TEST_F(Warp, DepthWarpOverATestPicture) {
  tex_3dstylee = make_test_picture();
  // Just below the switch the zoom scale is about 0.99998, so the grid starts almost at the plain
  // mapping and the displacement measured later comes from the depth picture.
  draw_warp_depth(0.125f - 1e-6f);
  // A disc of depth in the small picture pushes the texture aside frame by frame.
  for (int frame = 0; frame < 40; ++frame) {
    clear_depth_picture();
    glEnable(GL_DEPTH_TEST);
    fill_pixels(14, 5, 27, 16, {0, 0, 0}, -0.8f);
    glDisable(GL_DEPTH_TEST);
    draw_warp_depth(0.2f);
  }
  const Frame frame = read_frame();
  save_frame(frame, "warp_depth_over_picture");
  // Compared with the plain mapping the middle of the picture has moved.
  float pushed = 0;
  // Absolute values are summed because the near area's left and right edges push in opposite
  // directions and could cancel out.
  for (int c = 15; c < 26; ++c) pushed += std::abs(grid(10, c)[0] - 0.025f * c);
  EXPECT_GT(pushed, 0.05f);
  glDeleteTextures(1, &tex_3dstylee);
}

TEST_F(Warp, DepthWarpLeavesTheFullViewportAndUnitOrtho) {
  tex_3dstylee = make_texel_grid_texture();
  // A small viewport, a perspective and a moved camera are set first, so that anything the warp
  // failed to replace would show in the checks.
  glViewport(0, 0, 41, 21);
  glMatrixMode(GL_PROJECTION);
  gluPerspective(50, 1.2, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0, 0, -3);
  draw_warp_depth(0.3f);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 480);
  // A quad over (0.5, 0.5)-(1, 1) with no matrix reloaded covers the upper right quarter.
  glClear(GL_COLOR_BUFFER_BIT);
  // With texturing off the quad shows the current colour alone. None is set here, so the red of
  // 255 also requires that the warp leaves the current red at full.
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glVertex2f(0.5f, 0.5f);
  glVertex2f(1, 0.5f);
  glVertex2f(1, 1);
  glVertex2f(0.5f, 1);
  glEnd();
  const Frame frame = read_frame();
  EXPECT_EQ(frame.mean(320, 240, 640, 480).r, 255);
  EXPECT_EQ(frame.max_channel(0, 0, 640, 239), 0);
  glDeleteTextures(1, &tex_3dstylee);
}

// ---- stretch and wobble warps ----

// Eight vertical stripes of their own colour.
Colour stripe_colour(int i) {
  // Neighbouring stripes differ by 25 in red and 20 in green, which after halving is still far
  // more than the tolerance of 1 in the stretch test.
  return {20 + 25 * i, 200 - 20 * i, 90};
}
GLuint make_stripe_texture() {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int v : stripe_colour(x)) rgb.push_back((unsigned char)v);
  return make_texture(8, 8, rgb);
}

struct StretchCase {
  float t;
  int stripe;  // at the screen's centre: floor(8 frac(0.25 t - 1))
};

std::ostream& operator<<(std::ostream& out, const StretchCase& c) {
  return out << "t " << shortest(c.t);
}

class StretchWarp : public Warp, public ::testing::WithParamInterface<StretchCase> {};

// With a = b = 0 the grid's centre is (0, 0), so the texture matrix's translation alone decides
// what the middle pixel shows. At t = 1.3 that is u = -0.675, which wraps to 0.325 and lands in
// stripe 2. The stripes run the full height, so v does not matter.
TEST_P(StretchWarp, AddsTheTextureScrollingWithT) {
  const StretchCase& c = GetParam();
  const GLuint texture = make_stripe_texture();
  glClearColor(30 / 255.0f, 30 / 255.0f, 30 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_warp_stretch(c.t, 0, 0, 0.5f, texture);
  const Frame frame = read_frame();
  const Colour stripe = stripe_colour(c.stripe);
  // Half the stripe is added to the grey background: stripe 2 is (70, 160, 90), which gives (65,
  // 110, 75). An opaque draw would lose the 30.
  const Colour expected = {30 + stripe[0] / 2, 30 + stripe[1] / 2, 30 + stripe[2] / 2};
  EXPECT_TRUE(near_colour(pixel_colour(frame, 320, 240), expected, 1))
      << pixel_colour(frame, 320, 240)[0] << " want " << expected[0];
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // The strength of 0.5 must not remain in the current colour and dim later drawing.
  EXPECT_EQ(colour[0], 1);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), texture);
  // The matrix is column-major: 0 and 5 are the scales, 12 and 13 the translation, which is not
  // itself scaled. The large scales make up for the fill's factor of 1e-5: the far corner's u of
  // about 0.0045 becomes 0.22.
  const auto m = current_matrix(GL_TEXTURE_MATRIX);
  EXPECT_FLOAT_EQ(m[0], 50);
  EXPECT_FLOAT_EQ(m[5], 150);
  EXPECT_FLOAT_EQ(m[12], float(0.25 * c.t - 1));
  EXPECT_FLOAT_EQ(m[13], -0.5f);
  glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(Scroll, StretchWarp,
                         ::testing::Values(StretchCase{0.3f, 0}, StretchCase{1.3f, 2},
                                           StretchCase{2.3f, 4}, StretchCase{3.7f, 7}),
                         PrintedName());

TEST_F(Warp, WobbleIsOpaqueAndRestoresTheCallersMatrix) {
  const GLuint texture = make_flat_texture({255, 255, 255});
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0.1f, 0.2f, -3);
  glRotatef(30, 0, 1, 0);
  const auto camera = current_matrix(GL_MODELVIEW_MATRIX);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(0.1f, 0.2f, 0.3f);
  draw_warp_wobble(0.4f, texture, 1);
  // The warp may use its own matrices, but the caller's camera must come back exactly, along with
  // the current colour checked below.
  EXPECT_EQ(current_matrix(GL_MODELVIEW_MATRIX), camera);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[1], 0.2f);
  glDisable(GL_BLEND);
  const Frame frame = read_frame();
  const Rgb mean = frame.mean();
  // White comes out at three quarters, 0.75 * 255 = 191.25. Had the additive blending applied, the
  // red background would have pushed red to 255; had the caller's colour applied, green would be
  // far lower.
  EXPECT_NEAR(mean.r, 191, 1);
  EXPECT_NEAR(mean.g, 191, 1);
  glDeleteTextures(1, &texture);
}

TEST_F(Warp, WobbleShowsTheTexelOfEachGridPointWithRowZeroAtTheTop) {
  const GLuint texture = make_texel_grid_texture();
  const float p = 0.37f;
  // The last argument scales the brightness: 1 gave three quarters in the test above, so 4/3
  // brings the texels to their own colours.
  draw_warp_wobble(p, texture, 4.0f / 3);
  const Frame frame = read_frame();
  int checked = 0;
  for (int r = 1; r < 20; r += 3)
    for (int c = 1; c < 40; c += 4) {
      const double u = grid(r, c)[0], v = grid(r, c)[1];
      // floor wraps negative coordinates as texture repeat does: v = -0.1 becomes 0.9, or 7.2 in
      // texels, hence texel 7.
      const double fu = (u - std::floor(u)) * 8, fv = (v - std::floor(v)) * 8;
      // Skip points too near a texel edge for the pixel's offset from the grid point.
      if (std::abs(fu - std::round(fu)) < 0.05 || std::abs(fv - std::round(fv)) < 0.05) continue;
      const Colour want = texel_colour(int(fu), int(fv));
      // Grid points are 640 / 40 = 16 pixels apart across and 480 / 20 = 24 down, and rows count
      // from the top while pixel rows count from the bottom.
      const Colour got = pixel_colour(frame, 16 * c, 479 - 24 * r);
      EXPECT_TRUE(near_colour(got, want, 1)) << r << "," << c;
      ++checked;
    }
  // Of the 70 points visited some are skipped, so this keeps the test from passing with hardly any
  // compared.
  EXPECT_GT(checked, 30);
  glDeleteTextures(1, &texture);
}

// Asserts nothing: the two frames are saved to be looked at. The stretch warp adds to what is
// already there, so the state is reset and the background cleared before it.
TEST_F(Warp, WarpsOverATestPicture) {
  const GLuint picture = make_test_picture();
  draw_warp_wobble(0.3f, picture, 1.2f);
  save_frame(read_frame(), "warp_wobble_over_picture");
  reset_gl();
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_warp_stretch(0.7f, 0.8f, -0.5f, 0.8f, picture);
  save_frame(read_frame(), "warp_stretch_over_picture");
  glDeleteTextures(1, &picture);
}

}  // namespace
