// The fog lattice, drawn headless with the real assets.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"

namespace {

class LatticeScenes : public SceneTest {};

// The corner image covers x 0..255 and the bottom 255 rows (bottom-up 0..254).
constexpr int corner = 255;

// First frame of the lead-in: planes, mesh and corner image all have colour 0, so the frame is
// only the flash, one flat grey.
TEST_F(LatticeScenes, FogLatticeLeadInStartsWithOnlyTheFlash) {
  const Frame frame = draw_scene(scene_fog_lattice, -0.5f, "fog_lattice_t-0.5");
  const unsigned char* first = frame.pixel(0, 0);
  long different = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const unsigned char* p = frame.pixel(x, y);
      if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]) ++different;
    }
  EXPECT_EQ(different, 0);
  // Half way between two flashes of peak 0.4: 0.4 / 32 of full white.
  EXPECT_NEAR(first[0], 255 * 0.4 / 32, 1.5);
}

// Both sides of the cut at t = 0 show the lattice; the corner image is at full level after it.
TEST_F(LatticeScenes, FogLatticeShowsTheLatticeOnBothSidesOfTheCut) {
  for (float t : {-0.01f, 0.01f, 0.3f, 1.0f}) {
    const Frame frame = draw_scene(scene_fog_lattice, t, frame_name("fog_lattice", t));
    EXPECT_GT(lit_pixels(frame, 24, {corner + 1, 0, 640, 480}), 640 * 480 / 10) << "t = " << t;
  }
}

// At exactly t = 0 the eye direction is the zero vector, which stays zero: eye and centre meet
// at the origin and the look-at collapses the view, so only the corner image and the flash
// remain (no NaN reaches the picture).
TEST_F(LatticeScenes, FogLatticeAtTheCutDrawsOnlyTheCornerImageAndFlash) {
  const Frame frame = draw_scene(scene_fog_lattice, 0, "fog_lattice_t0");
  EXPECT_LE(frame.max_channel(corner + 1, 0, 640, 480), 4);
  EXPECT_LE(frame.max_channel(0, corner + 1, 640, 480), 4);
}

// The corner image stays in its corner, fades up with the lead-in, and smears sideways over the
// whole width in the last quarter unit.
TEST_F(LatticeScenes, FogLatticeCornerImageFadesInAndSmearsAway) {
  const Frame full = layer_of(scene_fog_lattice, 0, tex_lumavihr);
  save_frame(full, "fog_lattice_corner_t0");
  EXPECT_GT(lit_pixels(full, 8, {0, 0, corner, corner}), 1000);
  EXPECT_EQ(lit_pixels(full, 0, {corner + 1, 0, 640, 480}), 0);
  EXPECT_EQ(lit_pixels(full, 0, {0, corner + 1, 640, 480}), 0);

  const Frame half = layer_of(scene_fog_lattice, -0.25f, tex_lumavihr);
  const double ratio = half.mean(0, 0, corner, corner).r / full.mean(0, 0, corner, corner).r;
  EXPECT_NEAR(ratio, 0.5, 0.15);

  const Frame smeared = layer_of(scene_fog_lattice, 1.875f, tex_lumavihr);
  save_frame(smeared, "fog_lattice_corner_t1.875");
  EXPECT_GT(lit_pixels(smeared, 4, {400, 0, 640, corner}), 1000);
  EXPECT_EQ(lit_pixels(smeared, 0, {0, corner + 1, 640, 480}), 0);
}

// The orbiting camera jumps to a new direction where 8t + 0.5 passes a whole number, and only
// drifts between those moments.
TEST_F(LatticeScenes, FogLatticeCameraCutsEveryEighthHalfWayBetweenBeats) {
  const float step = 1.0f / 4096;
  for (float jump : {0.1875f, 0.9375f}) {
    const double across = shape_difference(draw_scene(scene_fog_lattice, jump - step),
                                           draw_scene(scene_fog_lattice, jump));
    const double within = shape_difference(draw_scene(scene_fog_lattice, jump - 3 * step),
                                           draw_scene(scene_fog_lattice, jump - 2 * step));
    EXPECT_GT(across, 3 * within) << "cut at " << jump << ": " << across << " vs " << within;
  }
  // Half way between two cuts nothing jumps.
  const double quiet = shape_difference(draw_scene(scene_fog_lattice, 0.25f - step),
                                        draw_scene(scene_fog_lattice, 0.25f));
  const double drift = shape_difference(draw_scene(scene_fog_lattice, 0.25f - 3 * step),
                                        draw_scene(scene_fog_lattice, 0.25f - 2 * step));
  EXPECT_LT(quiet, 3 * drift + 1);
}

}  // namespace
