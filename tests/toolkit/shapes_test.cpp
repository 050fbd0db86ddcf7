// The solid cube and icosahedron: their geometry and normals read back through feedback mode
// with directional lights along each axis (the lit colour of a vertex is max(0, n . l)).
#include "toolkit/shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "toolkit/gl_scene.h"

using namespace toolkit_test;

namespace {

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

class Shapes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
    reset_gl();
  }
};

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
