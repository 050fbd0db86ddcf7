// Placed and oriented primitives (the solid cube and icosahedron they are built from are in
// shapes_test.cpp). Silhouettes are drawn under an orthographic camera of 60 pixels per unit.
#include "toolkit/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/case_names.h"
#include "toolkit/gl_scene.h"
#include "toolkit/shapes.h"

using namespace toolkit_test;

namespace {

// ---- silhouettes ----

class Primitives : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
    reset_gl();
    front_camera();
  }

  // Looking down -z: world (x, y) at pixel (320 + 60 x, 240 + 60 y).
  static void front_camera() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-320 / 60.0, 320 / 60.0, -4, 4, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // Looking down -y from above: world x to the right, world -z up the screen.
  static void top_camera() {
    front_camera();
    gluLookAt(0, 5, 0, 0, 0, 0, 0, 0, -1);
  }

  static bool covered(const Frame& frame, double x, double y) {
    const int px = int(std::floor(320 + 60 * x)), py = int(std::floor(240 + 60 * y));
    EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << "outside the window";
    if (px < 0 || px >= 640 || py < 0 || py >= 480) return false;
    return frame.pixel(px, py)[0] > 128;
  }
  static int covered_pixels(const Frame& frame) {
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) n += frame.pixel(x, y)[0] > 128;
    return n;
  }
};

TEST_F(Primitives, BoxIsTheUnitCubeScaledAboutItsCentreThenMoved) {
  draw_box(1, 2, 1, 1, 0, 0);
  const Frame frame = read_frame();
  EXPECT_TRUE(covered(frame, 0.6, 0.9));
  EXPECT_TRUE(covered(frame, 1.4, -0.9));
  EXPECT_FALSE(covered(frame, 0.4, 0));
  EXPECT_FALSE(covered(frame, 1.6, 0));
  EXPECT_FALSE(covered(frame, 1, 1.1));
  EXPECT_NEAR(covered_pixels(frame), 60 * 120, 400);
}

TEST_F(Primitives, OrientedFrameMirrorsLocalXForADirectionAlongZ) {
  // Offset one unit along local x lands at world x = -1.
  draw_oriented_box(1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0);
  const Frame frame = read_frame();
  EXPECT_TRUE(covered(frame, -1, 0));
  EXPECT_FALSE(covered(frame, 1, 0));
  EXPECT_FALSE(covered(frame, 0, 0));
}

TEST_F(Primitives, MirroredBoxIsTheSameCubeWithItsWindingReversed) {
  // Lit from the viewer with no ambient light, front faces culled by OpenGL's default rule.
  auto draw_lit = [](bool cull, bool mirrored) {
    reset_gl();
    front_camera();
    glClearColor(0, 0, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLfloat zero[4] = {0, 0, 0, 1}, one[4] = {1, 1, 1, 1}, toward_viewer[4] = {0, 0, 1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
    glLightfv(GL_LIGHT0, GL_POSITION, toward_viewer);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (mirrored)
      draw_oriented_box(1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    else
      draw_box(1, 1, 1, 0, 0, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    return read_frame();
  };
  const Frame plain = draw_lit(false, false);
  const Frame mirrored = draw_lit(false, true);
  EXPECT_EQ(plain.rgb, mirrored.rgb);
  EXPECT_TRUE(near_colour(pixel_colour(plain, 320, 240), {255, 255, 255}, 1));
  // With culling the mirrored cube shows its far face from inside: covered, but facing away
  // from the light.
  const Frame plain_culled = draw_lit(true, false);
  const Frame mirrored_culled = draw_lit(true, true);
  EXPECT_TRUE(near_colour(pixel_colour(plain_culled, 320, 240), {255, 255, 255}, 1));
  EXPECT_TRUE(near_colour(pixel_colour(mirrored_culled, 320, 240), {0, 0, 0}, 1));
  EXPECT_TRUE(near_colour(pixel_colour(mirrored_culled, 320 + 45, 240), {0, 0, 128}, 1));
}

TEST_F(Primitives, OrientedBoxSticksOutAlongItsDirection) {
  // A thin bar along local z from the origin to 2, pointing along +x and then along -x + y.
  draw_oriented_box(0.2f, 0.2f, 2, 1, 0, 0, 0, 0, 0, 0, 0, 1);
  Frame frame = read_frame();
  EXPECT_TRUE(covered(frame, 0.2, 0));
  EXPECT_TRUE(covered(frame, 1.9, 0));
  EXPECT_FALSE(covered(frame, -0.2, 0));
  EXPECT_FALSE(covered(frame, 2.1, 0));
  EXPECT_FALSE(covered(frame, 1, 0.2));

  reset_gl();
  front_camera();
  draw_oriented_box(0.2f, 0.2f, 2, -1, 1, 0, 0.5f, -1, 0, 0, 0, 1);
  frame = read_frame();
  const double r = std::sqrt(0.5);
  EXPECT_TRUE(covered(frame, 0.5 - 1.8 * r, -1 + 1.8 * r));
  EXPECT_TRUE(covered(frame, 0.5 - 0.3 * r, -1 + 0.3 * r));
  EXPECT_FALSE(covered(frame, 0.5 + 0.3 * r, -1 - 0.3 * r));
}

TEST_F(Primitives, OrientedTrianglePointsAlongItsDirectionAndTurnsAboutIt) {
  // Seen from above, the triangle along +x lies flat: corners (-1, -1), (-1, 1), (1, 0).
  top_camera();
  draw_oriented_tri(0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  Frame frame = read_frame();
  save_frame(frame, "primitive_tri_from_above");
  EXPECT_TRUE(covered(frame, 0.5, 0));
  EXPECT_TRUE(covered(frame, -0.8, 0.8));
  EXPECT_TRUE(covered(frame, -0.8, -0.8));
  EXPECT_FALSE(covered(frame, 0.5, 0.6));
  EXPECT_FALSE(covered(frame, 0.9, 0.9));
  EXPECT_FALSE(covered(frame, -1.2, 0));
  EXPECT_NEAR(covered_pixels(frame), 2 * 60 * 60, 300);

  // A quarter turn stands it up in the x-y plane: edge-on from above, whole from the front.
  reset_gl();
  top_camera();
  draw_oriented_tri(0.25f, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_LT(covered_pixels(read_frame()), 400);
  reset_gl();
  front_camera();
  draw_oriented_tri(0.25f, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  frame = read_frame();
  save_frame(frame, "primitive_tri_quarter_turn");
  EXPECT_TRUE(covered(frame, 0.5, 0));
  EXPECT_TRUE(covered(frame, -0.8, 0.8));
  EXPECT_TRUE(covered(frame, -0.8, -0.8));
  EXPECT_FALSE(covered(frame, 0.5, 0.6));
  EXPECT_FALSE(covered(frame, -1.2, 0));
  EXPECT_NEAR(covered_pixels(frame), 2 * 60 * 60, 300);
}

TEST_F(Primitives, OrientedTriangleTurnsCounterClockwiseAboutItsDirection) {
  // Along +x, an eighth of a turn tilts the triangle's plane to contain (0, 1, 1): edge-on
  // seen from there, while the opposite eighth shows it whole.
  auto from_y_z = [](float turns) {
    reset_gl();
    glMatrixMode(GL_PROJECTION);
    glOrtho(-320 / 60.0, 320 / 60.0, -4, 4, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(0, 5, 5, 0, 0, 0, 0, 1, 0);
    draw_oriented_tri(turns, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    return covered_pixels(read_frame());
  };
  EXPECT_LT(from_y_z(0.125f), 400);
  EXPECT_GT(from_y_z(-0.125f), 5000);
  EXPECT_GT(from_y_z(0.375f), 5000);
  EXPECT_LT(from_y_z(1.125f), 400);
}

TEST_F(Primitives, OrientedTriangleScaleAndPosition) {
  // Scaled by 2 across and 0.5 along, offset 1 along local z, the frame placed at (1, 0, 0).
  top_camera();
  draw_oriented_tri(0, 2, 1, 0.5f, 1, 0, 0, 1, 0, 0, 0, 0, 1);
  // Corners in world x, -z: x = 1 + 1 + 0.5 b, across = 2 a: (1.5, -2), (1.5, 2), (2.5, 0).
  const Frame frame = read_frame();
  EXPECT_TRUE(covered(frame, 1.7, 1.2));
  EXPECT_TRUE(covered(frame, 2.3, 0));
  EXPECT_FALSE(covered(frame, 1.3, 0));
  EXPECT_FALSE(covered(frame, 2.7, 0));
}

struct RingCase {
  float stretch;
  double arm;  // expected L
};

std::ostream& operator<<(std::ostream& out, const RingCase& c) {
  return out << "stretch " << shortest(c.stretch);
}

class BoxRing : public Primitives, public ::testing::WithParamInterface<RingCase> {};

TEST_P(BoxRing, ArmsStretchToTheirClampedLength) {
  const RingCase& c = GetParam();
  draw_box_ring(c.stretch, 0, 2);
  const Frame frame = read_frame();
  save_frame(frame, "primitive_box_ring_" + std::to_string(int(c.arm)));
  const double half = c.arm / 2;
  // Arm 2 (vertical, centred at (-0.5, 1.5)) and arm 4 (horizontal, centred at (-1.5, -0.5)).
  EXPECT_TRUE(covered(frame, -0.5, 1.5 + half - 0.1));
  EXPECT_TRUE(covered(frame, -0.5, 1.5 - half + 0.1));
  EXPECT_FALSE(covered(frame, -0.5, 1.5 + half + 0.1));
  EXPECT_TRUE(covered(frame, -1.5 - half + 0.1, -0.5));
  EXPECT_FALSE(covered(frame, -1.5 - half - 0.1, -0.5));
  // Arm 6 and arm 8 mirror them through the centre.
  EXPECT_TRUE(covered(frame, 0.5, -1.5 - half + 0.1));
  EXPECT_FALSE(covered(frame, 0.5, -1.5 - half - 0.1));
  EXPECT_TRUE(covered(frame, 1.5 + half - 0.1, 0.5));
  EXPECT_FALSE(covered(frame, 1.5 + half + 0.1, 0.5));
  // The unit cubes 1, 3, 5, 7 and the empty corners.
  for (auto [x, y] : {std::pair{0.5, 1.5}, {-1.5, 0.5}, {-0.5, -1.5}, {1.5, -0.5}})
    EXPECT_TRUE(covered(frame, x, y));
  for (auto [x, y] : {std::pair{1.5, 1.5}, {-1.5, 1.5}, {-1.5, -1.5}, {1.5, -1.5}})
    EXPECT_FALSE(covered(frame, x, y));
  // Four unit cubes and four arms of L units, none overlapping.
  EXPECT_NEAR(covered_pixels(frame), (4 + 4 * c.arm) * 3600, 600);
}

INSTANTIATE_TEST_SUITE_P(Stretches, BoxRing,
                         ::testing::Values(RingCase{-1, 1}, RingCase{0, 1}, RingCase{0.5f, 2},
                                           RingCase{1, 3}, RingCase{5, 3}),
                         PrintedName());

TEST_F(Primitives, BoxRingTurnsByItsAngleAboutZ) {
  draw_box_ring(0, 30, -1);
  const Frame frame = read_frame();
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  auto turned = [&](double x, double y) { return covered(frame, c * x - s * y, s * x + c * y); };
  EXPECT_TRUE(turned(0.5, 1.5));
  EXPECT_TRUE(turned(-1.5, 0.5));
  EXPECT_FALSE(turned(1.5, 1.5));
  EXPECT_FALSE(turned(0, 0));
  // Inside the turned hole and the turned empty corner, where the unturned ring has cube 1.
  EXPECT_FALSE(turned(0.9, 0.9));
  EXPECT_FALSE(turned(1.2, 1.2));
}

TEST_F(Primitives, DirectionWithoutAFrameDrawsNothing) {
  for (auto d : {std::array<float, 3>{0, 1, 0}, {0, -3, 0}, {0, 0, 0}}) {
    reset_gl();
    front_camera();
    draw_oriented_box(1, 1, 1, d[0], d[1], d[2], 0, 0, 0, 0, 0, 0);
    draw_oriented_tri(0.1f, 1, 1, 1, d[0], d[1], d[2], 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(read_frame().max_channel(0, 0, 640, 480), 0);
  }
  // Nearly vertical still has a frame.
  reset_gl();
  front_camera();
  draw_oriented_box(1, 1, 1, 0.001f, 1, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_GT(covered_pixels(read_frame()), 1000);
}

TEST_F(Primitives, ModelViewMatrixIsUnchangedByEveryCall) {
  const std::function<void()> calls[] = {
      [] { draw_box(1, 2, 3, 4, 5, 6); },
      [] { draw_oriented_box(1, 2, 3, 0.3f, 0.2f, 0.9f, 1, 1, 1, 0, 0, 2); },
      [] { draw_oriented_box(1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0); },
      [] { draw_oriented_tri(0.3f, 1, 2, 3, -1, 0.5f, 0.2f, 1, 2, 3, 0.1f, 0.2f, 0.3f); },
      [] { draw_oriented_tri(0.3f, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
      [] { draw_box_ring(0.7f, 33, 4); }};
  for (const auto& call : calls) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, -0.25f, 1);
    glRotatef(20, 0.3f, 1, 0.2f);
    const auto before = current_matrix(GL_MODELVIEW_MATRIX);
    call();
    EXPECT_EQ(current_matrix(GL_MODELVIEW_MATRIX), before);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
  }
}

}  // namespace
