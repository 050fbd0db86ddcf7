// The exploding mesh: the white opening, and the bursts that fly apart every quarter unit.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/meshes.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"

namespace {

class ExplodingMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
  // Draws the scene at t; without the solid mesh (display list 1 emptied) only the backdrop,
  // the burst and the flashes are left.
  Frame draw(float t, bool solid_mesh = true) {
    if (!solid_mesh) {
      glNewList(1, GL_COMPILE);
      glEndList();
    }
    EXPECT_EQ(run_scene(scene_exploding_mesh, t), GLenum(GL_NO_ERROR)) << "t = " << t;
    if (!solid_mesh) {
      const MeshData& mesh = mesh_data(1);
      compile_mesh(1, mesh.positions, mesh.normals, mesh.indices, mesh.index_count);
    }
    return read_frame();
  }
};

TEST_F(ExplodingMesh, OpensOnAFullWhiteFlashThatIsGoneByAQuarterUnit) {
  const Frame start = draw(0);
  save_frame(start, "exploding_mesh_t0");
  EXPECT_GE(std::min({start.mean().r, start.mean().g, start.mean().b}), 254.0);

  const Frame later = draw(0.3f);
  save_frame(later, "exploding_mesh_t0.30");
  long white = 0;
  for (int y = 0; y < later.height; ++y)
    for (int x = 0; x < later.width; ++x) {
      const unsigned char* p = later.pixel(x, y);
      if (p[0] > 250 && p[1] > 250 && p[2] > 250) ++white;
    }
  EXPECT_LT(white, 640 * 480 / 2);
}

// Bounding box area of the pixels that differ between two frames.
long changed_extent(const Frame& a, const Frame& b) {
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])) > 8) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
  return x1 < 0 ? 0 : long(x1 - x0 + 1) * (y1 - y0 + 1);
}

// With the solid mesh hidden, what differs from the bare backdrop is the burst alone. These
// times share one flash phase (they are whole eighths of a unit apart): a burst that has just
// begun hugs the mesh and half way through it has spread far wider.
TEST_F(ExplodingMesh, EachBurstFliesApartFromTheMesh) {
  const Frame backdrop = draw(1.9475f, false);
  const Frame burst_start = draw(0.1975f, false);
  const Frame burst_middle = draw(0.3225f, false);
  save_frame(backdrop, "exploding_mesh_backdrop_t1.9475");
  save_frame(burst_start, "exploding_mesh_burst_t0.1975");
  save_frame(burst_middle, "exploding_mesh_burst_t0.3225");
  const long start_extent = changed_extent(backdrop, burst_start);
  const long middle_extent = changed_extent(backdrop, burst_middle);
  EXPECT_GT(start_extent, 0) << "a burst starts at t = 0.1875";
  RecordProperty("extent_ratio", std::to_string(double(middle_extent) / start_extent));
  EXPECT_GT(middle_extent, 1.5 * start_extent);
}

TEST_F(ExplodingMesh, DrawsWithoutOpenGlErrorsAcrossItsInterval) {
  for (float t : {0.0f, 0.1875f, 0.19f, 0.5f, 1.0f, 1.9375f, 1.99f}) {
    const Frame frame = draw(t);
    char name[64];
    snprintf(name, sizeof name, "exploding_mesh_run_t%.4f", t);
    save_frame(frame, name);
  }
}

}  // namespace
