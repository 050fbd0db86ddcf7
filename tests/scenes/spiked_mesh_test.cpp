// The spiked mesh, drawn headless with the real assets.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"
#include "support/white_share.h"

namespace {

class LatticeScenes : public SceneTest {};

struct Box {
  int x0 = 640, y0 = 480, x1 = 0, y1 = 0;
};

Box lit_box(const Frame& frame, int threshold) {
  Box box;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const unsigned char* p = frame.pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) <= threshold) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x + 1);
      box.y1 = std::max(box.y1, y + 1);
    }
  return box;
}

// Mesh 8 and its bars (both sphere-mapped with "crysenvi.jpg") outside the area they cover
// while the bars rest on the surface.
long spikes_outside(const Frame& layer, const Box& resting) {
  const int margin = 30;
  const int x0 = std::max(0, resting.x0 - margin), x1 = std::min(640, resting.x1 + margin);
  const int y0 = std::max(0, resting.y0 - margin), y1 = std::min(480, resting.y1 + margin);
  return lit_pixels(layer, 16) - lit_pixels(layer, 16, {x0, y0, x1, y1});
}

// The bars arrive from far out at the start, rest on the object from 0.1 to 1.9 and leave at
// the end.
TEST_F(LatticeScenes, SpikedMeshBarsArriveFromFarOutAndLeaveAgain) {
  const Frame resting = layer_of(scene_spiked_mesh, 1.0f, tex_crysenvi);
  save_frame(resting, "spiked_mesh_object_t1");
  const Box box = lit_box(resting, 16);
  ASSERT_GT(lit_pixels(resting, 16), 500) << "mesh 8 and its bars hardly show";
  EXPECT_LT((box.x1 - box.x0) * (box.y1 - box.y0), 640 * 480 / 2);

  EXPECT_LT(spikes_outside(layer_of(scene_spiked_mesh, 0.5f, tex_crysenvi), box), 200);
  for (float t : {0.0f, 0.03f, 1.97f}) {
    const Frame layer = layer_of(scene_spiked_mesh, t, tex_crysenvi);
    save_frame(layer, frame_name("spiked_mesh_object", t));
    EXPECT_GT(spikes_outside(layer, box), 2000) << "t = " << t;
  }
}

// At t = 0 light 0 is black, so the shell shows only the ambient terms; it is fully lit from
// t = 0.5.
TEST_F(LatticeScenes, SpikedMeshLightRampsUpOverTheFirstHalfUnit) {
  const double dark = layer_of(scene_spiked_mesh, 0, tex_interfr2).mean().g;
  const Frame lit = layer_of(scene_spiked_mesh, 0.5f, tex_interfr2);
  save_frame(lit, "spiked_mesh_shell_t0.5");
  EXPECT_GT(lit.mean().g, 2 * dark + 5);
}

// The bar ball keeps its detail: 276 bars and mesh 8, added over each other with the deep
// facets of "crysenvi.jpg", stay mostly below white in mid-beat frames, also around t = 1.2,
// where the texture scale is about 2 and the bars see whole tiles.
TEST_F(LatticeScenes, SpikedMeshBarBallKeepsItsDetail) {
  if (!texture_has_image(tex_crysenvi)) GTEST_SKIP() << "crysenvi.jpg missing";
  expect_mostly_off_white(white_shares(scene_spiked_mesh, 0.25f, 1.9f, 0.125f));
}

}  // namespace
