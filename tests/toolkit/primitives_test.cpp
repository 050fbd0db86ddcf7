// Placed and oriented primitives, and the solid cube and icosahedron they are built from.
// Silhouettes are drawn under an orthographic camera of 60 pixels per unit; the shapes'
// geometry and normals are read back through feedback mode with directional lights along
// each axis (the lit colour of a vertex is max(0, n . l)).
#include "toolkit/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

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

// ---- solid shapes through feedback ----

struct LitVertex {
  double p[3];
  double n[3];
};
using Polygon = std::vector<LitVertex>;

// Feedback window coordinates of an ortho (-2, 2)^3 view in a 400x400 viewport, back to
// object space; the red channel of the lit colour.
std::vector<std::vector<std::array<double, 4>>> feedback_polygons(const std::function<void()>& draw,
                                                                  const GLfloat light[4]) {
  static GLfloat buffer[1 << 16];
  glViewport(0, 0, 400, 400);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -2, 2, -2, 2);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat zero[4] = {0, 0, 0, 1}, one[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
  glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
  glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glFeedbackBuffer(1 << 16, GL_3D_COLOR, buffer);
  glRenderMode(GL_FEEDBACK);
  draw();
  const int count = glRenderMode(GL_RENDER);
  glDisable(GL_LIGHTING);
  glViewport(0, 0, 640, 480);
  std::vector<std::vector<std::array<double, 4>>> polygons;
  for (int i = 0; i < count;) {
    const int token = int(buffer[i++]);
    if (token != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
    const int n = int(buffer[i++]);
    std::vector<std::array<double, 4>> polygon;
    for (int k = 0; k < n; ++k, i += 7)
      polygon.push_back({buffer[i] / 100.0 - 2, buffer[i + 1] / 100.0 - 2, 2 - 4.0 * buffer[i + 2],
                         buffer[i + 3]});
    polygons.push_back(polygon);
  }
  return polygons;
}

// Positions and normals: one feedback pass per light along +-x, +-y, +-z gives
// n.x = lit(+x) - lit(-x) and so on.
std::vector<Polygon> lit_polygons(const std::function<void()>& draw) {
  std::vector<std::vector<std::array<double, 4>>> passes[6];
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = 0; sign < 2; ++sign) {
      GLfloat light[4] = {0, 0, 0, 0};
      light[axis] = sign ? -1.0f : 1.0f;
      passes[axis * 2 + sign] = feedback_polygons(draw, light);
    }
  std::vector<Polygon> polygons;
  for (size_t f = 0; f < passes[0].size(); ++f) {
    Polygon polygon;
    for (size_t k = 0; k < passes[0][f].size(); ++k) {
      LitVertex v;
      for (int a = 0; a < 3; ++a) {
        v.p[a] = passes[0][f][k][a];
        v.n[a] = passes[a * 2][f][k][3] - passes[a * 2 + 1][f][k][3];
      }
      polygon.push_back(v);
    }
    polygons.push_back(polygon);
  }
  return polygons;
}

std::array<double, 3> winding_normal(const Polygon& polygon) {
  const double* a = polygon[0].p;
  const double* b = polygon[1].p;
  const double* c = polygon[2].p;
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

double length(const double* v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double polygon_area(const Polygon& polygon) {
  double sum[3] = {0, 0, 0};
  for (size_t k = 1; k + 1 < polygon.size(); ++k) {
    const Polygon tri = {polygon[0], polygon[k], polygon[k + 1]};
    const auto n = winding_normal(tri);
    for (int a = 0; a < 3; ++a) sum[a] += n[a];
  }
  return length(sum) / 2;
}

class Shapes : public Primitives {};

TEST_F(Shapes, CubeHasSixOutwardUnitFacesCounterClockwiseInGlutOrder) {
  for (double size : {1.0, 2.5}) {
    const std::vector<Polygon> polygons = lit_polygons([&] { draw_solid_cube(size); });
    ASSERT_FALSE(polygons.empty());
    const double half = size / 2;
    double area = 0;
    std::vector<std::array<int, 3>> face_order;
    for (const Polygon& polygon : polygons) {
      const double* n = polygon[0].n;
      EXPECT_NEAR(length(n), 1, 1e-4);
      // The normal is a unit axis, every corner lies on that side of the cube, all
      // corners share the normal, and the winding turns counter-clockwise about it.
      const std::array<int, 3> axis = {int(std::lround(n[0])), int(std::lround(n[1])),
                                       int(std::lround(n[2]))};
      EXPECT_EQ(std::abs(axis[0]) + std::abs(axis[1]) + std::abs(axis[2]), 1);
      for (const LitVertex& v : polygon) {
        for (int a = 0; a < 3; ++a) {
          EXPECT_NEAR(v.n[a], n[a], 1e-5);
          EXPECT_NEAR(std::abs(v.p[a]), half, 1e-3);
          if (axis[a]) {
            EXPECT_NEAR(v.p[a], axis[a] * half, 1e-3);
          }
        }
      }
      const auto w = winding_normal(polygon);
      EXPECT_GT(w[0] * n[0] + w[1] * n[1] + w[2] * n[2], 0);
      area += polygon_area(polygon);
      if (face_order.empty() || face_order.back() != axis) face_order.push_back(axis);
    }
    EXPECT_NEAR(area, 6 * size * size, 1e-3 * size * size);
    const std::vector<std::array<int, 3>> glut_order = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},
                                                        {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    EXPECT_EQ(face_order, glut_order);
  }
}

TEST_F(Shapes, IcosahedronHasTwentyEqualOutwardFacesOnTheUnitSphere) {
  const std::vector<Polygon> polygons = lit_polygons([] { draw_solid_icosahedron(); });
  // Feedback may split nothing here: every face is one triangle.
  ASSERT_EQ(polygons.size(), 20u);
  const double edge = 4 / std::sqrt(10 + 2 * std::sqrt(5.0));
  std::set<std::array<long, 3>> corners;
  for (const Polygon& polygon : polygons) {
    ASSERT_EQ(polygon.size(), 3u);
    const double* n = polygon[0].n;
    EXPECT_NEAR(length(n), 1, 1e-4);
    double centroid[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const LitVertex& v = polygon[k];
      const LitVertex& next = polygon[(k + 1) % 3];
      EXPECT_NEAR(length(v.p), 1, 1e-3);
      const double d[3] = {next.p[0] - v.p[0], next.p[1] - v.p[1], next.p[2] - v.p[2]};
      EXPECT_NEAR(length(d), edge, 1e-3);
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(v.n[a], n[a], 1e-5);
        centroid[a] += v.p[a] / 3;
      }
      corners.insert(
          {std::lround(v.p[0] * 1000), std::lround(v.p[1] * 1000), std::lround(v.p[2] * 1000)});
    }
    // The face normal of a regular solid points through the face's centre.
    const double c = length(centroid);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(n[a], centroid[a] / c, 1e-3);
    const auto w = winding_normal(polygon);
    EXPECT_GT(w[0] * n[0] + w[1] * n[1] + w[2] * n[2], 0);
  }
  EXPECT_EQ(corners.size(), 12u);
  // GLUT's placement: two corners on the x axis, one of the rings through +y.
  EXPECT_EQ(corners.count({1000, 0, 0}), 1u);
  EXPECT_EQ(corners.count({-1000, 0, 0}), 1u);
  EXPECT_EQ(corners.count({447, 894, 0}), 1u);
  EXPECT_EQ(corners.count({-447, -894, 0}), 1u);
}

TEST_F(Shapes, LitShapesLookSolid) {
  // A look at both shapes lit from the upper right, turned to show several faces.
  reset_gl();
  glMatrixMode(GL_PROJECTION);
  gluPerspective(45, 1.2, 0.5, 20);
  glMatrixMode(GL_MODELVIEW);
  const GLfloat light[4] = {1, 1, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glTranslatef(-1.2f, 0, -5);
  glRotatef(30, 1, 1, 0);
  draw_solid_cube(1.4);
  glLoadIdentity();
  glTranslatef(1.2f, 0, -5);
  glRotatef(20, 0, 1, 0.3f);
  draw_solid_icosahedron();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  const Frame frame = read_frame();
  save_frame(frame, "shapes_lit");
  // With back faces culled both shapes still cover their silhouettes (the fronts are CCW).
  EXPECT_GT(frame.max_channel(150, 200, 250, 280), 60);
  EXPECT_GT(frame.max_channel(390, 200, 490, 280), 60);
}

}  // namespace
