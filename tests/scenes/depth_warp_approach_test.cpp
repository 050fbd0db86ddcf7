// The depth-warp approach: the meshes arrive through the far plane, so the first part of the
// scene shows only the warped picture and its overlays.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "assets/meshes.h"
#include "host/timeline.h"
#include "scenes/scenes.h"
#include "support/case_names.h"
#include "support/scene_fixture.h"
#include "toolkit/warp.h"

namespace {

class DepthWarpApproach : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
  // Draws the scene at t from the given warp grid, with or without meshes 17 and 18.
  Frame draw(float t, const float (&grid)[21 * 41][2], bool meshes) {
    std::memcpy(warp_grid, grid, sizeof warp_grid);
    if (!meshes) {
      for (int list : {17, 18}) {
        glNewList(list, GL_COMPILE);
        glEndList();
      }
    }
    EXPECT_EQ(run_scene(scene_depth_warp_approach, t), GLenum(GL_NO_ERROR)) << "t = " << t;
    if (!meshes) {
      for (int list : {17, 18}) {
        const MeshData& mesh = mesh_data(list);
        compile_mesh(list, mesh.positions, mesh.normals, mesh.indices, mesh.index_count);
      }
    }
    return read_frame();
  }
};

// Runs the scene from its start at 60 frames a second up to t, so the warp grid is where the
// scene's own frames leave it; returns that grid in `grid`.
void run_up_to(float t, float (&grid)[21 * 41][2]) {
  for (double s = 0; s < t; s += patterns_per_second / 60.0)
    EXPECT_EQ(run_scene(scene_depth_warp_approach, static_cast<float>(s)), GLenum(GL_NO_ERROR));
  std::memcpy(grid, warp_grid, sizeof grid);
}

struct ApproachCase {
  float t;
  bool meshes_visible;
};

std::ostream& operator<<(std::ostream& out, const ApproachCase& c) {
  return out << "t = " << c.t
             << (c.meshes_visible ? ", meshes visible" : ", meshes beyond the far plane");
}

class DepthWarpArrival : public DepthWarpApproach,
                         public ::testing::WithParamInterface<ApproachCase> {};

// While the eye is farther than about 6 units the meshes lie beyond the far plane: the frame
// is exactly the one drawn without them. Once they are through, they change a large area.
TEST_P(DepthWarpArrival, TheMeshesShowOnlyOnceTheyAreInsideTheFarPlane) {
  const ApproachCase c = GetParam();
  float grid[21 * 41][2];
  run_up_to(c.t, grid);
  const Frame with_meshes = draw(c.t, grid, true);
  const Frame without = draw(c.t, grid, false);
  char name[64];
  snprintf(name, sizeof name, "depth_warp_approach_t%.2f", c.t);
  save_frame(with_meshes, name);
  RecordProperty("changed_pixels", std::to_string(changed_pixels(with_meshes, without, 8)));
  if (c.meshes_visible) {
    EXPECT_GT(changed_pixels(with_meshes, without, 8), 640 * 480 / 50) << "t = " << c.t;
  } else {
    EXPECT_EQ(changed_pixels(with_meshes, without, 0), 0) << "t = " << c.t;
  }
}

INSTANTIATE_TEST_SUITE_P(Approach, DepthWarpArrival,
                         ::testing::Values(ApproachCase{0.05f, false}, ApproachCase{0.2f, false},
                                           ApproachCase{0.38f, false}, ApproachCase{0.8f, true},
                                           ApproachCase{1.5f, true}, ApproachCase{1.95f, true}),
                         PrintedName());

// From t = 1.875 the field of view closes towards 1 degree, so the last frames show a small
// detail of the meshes blown up into smooth colour. One run from the start, as in the demo.
TEST_F(DepthWarpApproach, TheFieldOfViewClosesOverTheLastEighth) {
  constexpr double frame_step = patterns_per_second / 60.0;
  Frame wide;
  for (double s = 0; s < 1.999; s += frame_step) {
    ASSERT_EQ(run_scene(scene_depth_warp_approach, static_cast<float>(s)), GLenum(GL_NO_ERROR))
        << "t = " << s;
    if (wide.width == 0 && s >= 1.8) wide = read_frame();
  }
  ASSERT_EQ(run_scene(scene_depth_warp_approach, 1.999f), GLenum(GL_NO_ERROR));
  const Frame narrow = read_frame();
  save_frame(wide, "depth_warp_approach_run_t1.80");
  save_frame(narrow, "depth_warp_approach_run_t1.999");
  const double ratio = detail(narrow, {0, 0, 640, 480}) / detail(wide, {0, 0, 640, 480});
  RecordProperty("detail_ratio", std::to_string(ratio));
  EXPECT_LT(ratio, 0.5);
}

}  // namespace
