// The culled points of a glow source give the glow corner exactly the pixels of every point
// sent, over a mesh drawn just before, and take no mesh past their capacity.
#include "toolkit/point_cull.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/gl_scene.h"
#include "toolkit/screen.h"

using namespace toolkit_test;

namespace {

constexpr PointView view = {0.1, 100};

// A mesh of `count` vertices spread over a box around the camera (some behind it, some outside
// the view, many crowding the same pixels), every three of them a triangle.
struct TestMesh {
  std::vector<float> positions, normals;
  std::vector<std::uint32_t> indices;
  MeshData data() const {
    return {0,
            int(positions.size() / 3),
            int(indices.size()),
            positions.data(),
            normals.data(),
            indices.data()};
  }
};

TestMesh make_mesh(int count, std::uint32_t seed) {
  TestMesh mesh;
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    // Model units as the display lists scale them: 50 units is one unit of view space.
    const double spread = i % 3 == 0 ? 20 : 150;
    mesh.positions.push_back(float(spread * (2 * next() - 1)));
    mesh.positions.push_back(float(spread * (2 * next() - 1)));
    mesh.positions.push_back(float(spread * (2 * next() - 1) + 60));
    for (int k = 0; k < 3; ++k) mesh.normals.push_back(k == 2 ? 1.0f : 0.0f);
  }
  // A few large triangles, so that the mesh covers part of the corner.
  for (int i = 0; i + 2 < count && i < 60; i += 3)
    for (int k = 0; k < 3; ++k) mesh.indices.push_back(std::uint32_t(i + k));
  return mesh;
}

// Grey by position: half the points lit at various levels, the rest black.
float test_brightness(const float p[3], const void* offset) {
  const double wave =
      std::sin(7 * p[0] + 5 * p[1] + 3 * p[2] + *static_cast<const double*>(offset));
  return wave > 0 ? float(wave) : 0.0f;
}

// The glow source as the finale sets it up: the mesh culled and grey, then the point state.
void draw_mesh_and_set_points(const TestMesh& mesh) {
  glViewport(0, 0, glow_corner, glow_corner);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1.2, view.near_plane, view.far_plane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, -0.2, 0.1, 0.05, 1, 0, 1, 0);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(0.4f, 0.4f, 0.4f);
  glPushMatrix();
  glScalef(0.02f, 0.02f, 0.02f);
  glBegin(GL_TRIANGLES);
  for (std::uint32_t index : mesh.indices) glVertex3fv(&mesh.positions[3 * index]);
  glEnd();
  glPopMatrix();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POINT_SMOOTH);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glPointSize(4);
}

void draw_every_point(const TestMesh& mesh, const double* offset) {
  glBegin(GL_POINTS);
  for (size_t i = 0; i < mesh.positions.size(); i += 3) {
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(0.02 * mesh.positions[i + k]);
    const float lit = test_brightness(p, offset);
    glColor4f(lit, lit, lit, 1);
    glVertex3f(p[0], p[1], p[2]);
  }
  glEnd();
}

struct Corner {
  std::vector<unsigned char> rgb;
  std::array<float, 4> colour;
};

Corner read_corner() {
  Corner corner;
  corner.rgb.resize(glow_corner * glow_corner * 3);
  glReadPixels(0, 0, glow_corner, glow_corner, GL_RGB, GL_UNSIGNED_BYTE, corner.rgb.data());
  glGetFloatv(GL_CURRENT_COLOR, corner.colour.data());
  return corner;
}

class PointCull : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
    reset_gl();
  }
  void TearDown() override {
    glDisable(GL_POINT_SMOOTH);
    glPointSize(1);
    reset_gl();
  }
};

// Several meshes and lights: the same corner, byte for byte, and the same current colour.
TEST_F(PointCull, TheCornerIsThatOfEveryPointSent) {
  // Each mesh lives through the test: the culling keeps the places it worked out for an array.
  const TestMesh meshes[] = {make_mesh(6000, 1), make_mesh(6000, 2), make_mesh(6000, 3)};
  for (const TestMesh& mesh : meshes) {
    for (double offset : {0.0, 1.3}) {
      SCOPED_TRACE(testing::Message() << "mesh " << &mesh - meshes << " offset " << offset);
      draw_mesh_and_set_points(mesh);
      draw_every_point(mesh, &offset);
      const Corner every = read_corner();
      draw_mesh_and_set_points(mesh);
      ASSERT_TRUE(draw_points_culled(mesh.data(), view, test_brightness, &offset));
      const Corner culled = read_corner();
      int lit = 0, differing = 0;
      for (size_t i = 0; i < every.rgb.size(); ++i) {
        lit += every.rgb[i] != 0;
        differing += every.rgb[i] != culled.rgb[i];
      }
      EXPECT_GT(lit, 1000) << "the points light much of the corner";
      EXPECT_EQ(differing, 0);
      EXPECT_EQ(culled.colour, every.colour) << "the last point's colour stays current";
    }
  }
}

// Past its capacity (or with nothing to draw) the call draws nothing and says so, so that the
// caller sends every point.
TEST_F(PointCull, AMeshPastTheCapacityIsLeftToTheCaller) {
  const double offset = 0;
  for (int count : {point_cull_capacity + 1, 0}) {
    SCOPED_TRACE(count);
    const TestMesh mesh = make_mesh(count, 4);
    draw_mesh_and_set_points(mesh);
    const Corner before = read_corner();
    EXPECT_FALSE(draw_points_culled(mesh.data(), view, test_brightness, &offset));
    const Corner after = read_corner();
    EXPECT_TRUE(after.rgb == before.rgb);
    EXPECT_EQ(after.colour, before.colour);
  }
  const TestMesh full = make_mesh(point_cull_capacity, 5);
  draw_mesh_and_set_points(full);
  EXPECT_TRUE(draw_points_culled(full.data(), view, test_brightness, &offset));
}

}  // namespace
