// The closing scene: captions appearing from their start frame and vanishing together at t = 1,
// the fade to black from t = 2, the wave-lit points in the glow, the mesh within the culling's
// capacity.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "measures.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"
#include "toolkit/point_cull.h"

namespace {

class WaveGlow : public SceneTest {};

// The first float at or above a decimal bound: the scene widens t to double and compares it
// with the double constant, so this is the first frame time at which the bound is reached.
float first_float_from(double bound) {
  float f = static_cast<float>(bound);
  if (double(f) < bound) f = std::nextafter(f, 10.0f);
  return f;
}

// The closing caption lines with their start and the screen place of their left edge.
struct CaptionCase {
  int line;
  double start;
  double offset;
  double x, y;
};

constexpr CaptionCase caption_cases[] = {
    {24, 0.25, 0.2, 0.75, 0.2}, {25, 0.35, 0.2, 0.73, 0.3},  {26, 0.45, 0.35, 0.71, 0.4},
    {27, 0.5, 0.35, 0.78, 0.4}, {28, 0.53, 0.46, 0.72, 0.5}, {29, 0.57, 0.48, 0.79, 0.5},
    {30, 0.75, 0.75, 0.7, 0.6}, {31, 0.8, 0.75, 0.81, 0.6},
};

// The caption's quad at age: left 2.1 x - 1, width 0.3 + 0.15 age, height 0.1 below y.
Region caption_region(const CaptionCase& c, double age) {
  const double left = 2.1 * c.x - 1;
  return screen_region(left, c.y, left + 0.3 + 0.15 * age, c.y + 0.1);
}

// Each line is added from the very frame of its start on, in its own place: between the frame
// just before the start and the start frame nothing else changes visibly. The mesh and the
// closing image are blacked out so that nothing saturates under the captions.
TEST_F(WaveGlow, EachCaptionAppearsInItsPlaceFromItsStartFrame) {
  if (!texture_has_image(tex_alkutxt2)) GTEST_SKIP() << "alkutxt2.jpg missing";
  SwappedTexture no_mesh(tex_crysenvi, 0);
  SwappedTexture no_image(tex_loppu, 0);
  for (const CaptionCase& c : caption_cases) {
    const float start = first_float_from(c.start);
    const float before = std::nextafter(start, -10.0f);
    const std::string name = "wave_glow_caption_" + std::to_string(c.line);
    const Frame without = draw_scene(scene_wave_glow, before, name + "_before");
    const Frame with = draw_scene(scene_wave_glow, start, name + "_start");
    const Region place = caption_region(c, start - c.offset);
    const double inside = mean_abs_difference(with, without, place);
    const double everywhere = mean_abs_difference(with, without);
    const double outside =
        (everywhere * 640 * 480 - inside * (place.x1 - place.x0) * (place.y1 - place.y0)) /
        (640 * 480 - (place.x1 - place.x0) * (place.y1 - place.y0));
    RecordProperty("line_" + std::to_string(c.line) + "_inside", std::to_string(inside));
    EXPECT_GT(inside, 4.0) << "line " << c.line << " not drawn at t = " << start;
    EXPECT_LT(outside, 0.05) << "line " << c.line << " changed the picture outside its place";
  }
}

// Captions show only from t = 0.25 up to 1: blacking out the caption atlas changes nothing at
// t = 0, just before 0.25 and from 1 on, while just before 1 it takes all eight lines away.
TEST_F(WaveGlow, CaptionsShowOnlyFromAQuarterToOne) {
  if (!texture_has_image(tex_alkutxt2)) GTEST_SKIP() << "alkutxt2.jpg missing";
  SwappedTexture no_mesh(tex_crysenvi, 0);
  SwappedTexture no_image(tex_loppu, 0);
  const float last = std::nextafter(1.0f, 0.0f);
  const float outside[] = {0.0f, std::nextafter(0.25f, 0.0f), 1.0f, 1.5f};
  Frame with[4];
  for (int i = 0; i < 4; ++i) with[i] = draw_scene(scene_wave_glow, outside[i]);
  const Frame last_with = draw_scene(scene_wave_glow, last, "wave_glow_captions_last");
  save_frame(with[2], "wave_glow_captions_gone");
  SwappedTexture no_captions(tex_alkutxt2, 0);
  const Frame last_without = draw_scene(scene_wave_glow, last);
  for (const CaptionCase& c : caption_cases)
    EXPECT_GT(mean_abs_difference(last_with, last_without, caption_region(c, last - c.offset)), 4.0)
        << "line " << c.line << " missing just before t = 1";
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(mean_abs_difference(with[i], draw_scene(scene_wave_glow, outside[i])), 0.0)
        << "a caption drawn at t = " << outside[i];
}

// Mesh, points, glow and image fade together from t = 2 and the frame is black from 2.25 on.
TEST_F(WaveGlow, FadesFromTwoAndIsBlackFromTwoAndAQuarter) {
  if (!texture_has_image(tex_crysenvi)) GTEST_SKIP() << "crysenvi.jpg missing: the mesh saturates";
  double previous = 1e9;
  for (const float t : {1.99f, 2.05f, 2.125f, 2.2f}) {
    char name[64];
    std::snprintf(name, sizeof name, "wave_glow_fade_t%.3f", t);
    const double level = mean_brightest(draw_scene(scene_wave_glow, t, name));
    RecordProperty(name, std::to_string(level));
    EXPECT_LT(level, previous) << "t = " << t;
    EXPECT_GT(level, 2.0) << "t = " << t;
    previous = level;
  }
  for (const float t : {2.25f, 2.3f, 2.4999f}) {
    const Frame frame = draw_scene(scene_wave_glow, t, t == 2.25f ? "wave_glow_black_t2.25" : "");
    EXPECT_EQ(frame.max_channel(0, 0, 640, 480), 0) << "t = " << t;
  }
}

// The points on the mesh's vertices, lit by the wave, feed the glow by themselves: with the
// mesh, image and captions black the frame still shows their glow, and it moves as the wave
// runs out (t = 0.33 lights only the innermost half unit, the dense cores; t = 1 the shells
// around radius 1.5, spread over the view), while at t = 2.25 the faded points light nothing.
TEST_F(WaveGlow, WaveLitPointsGlowAndTheShellMoves) {
  SwappedTexture no_mesh(tex_crysenvi, 0);
  SwappedTexture no_image(tex_loppu, 0);
  SwappedTexture no_captions(tex_alkutxt2, 0);
  const Frame centre = draw_scene(scene_wave_glow, 0.33f, "wave_glow_points_t0.33");
  const Frame shell = draw_scene(scene_wave_glow, 1.0f, "wave_glow_points_t1");
  const long centre_lit = lit_pixels(centre, 8);
  const long shell_lit = lit_pixels(shell, 8);
  RecordProperty("lit_t0.33", std::to_string(centre_lit));
  RecordProperty("lit_t1", std::to_string(shell_lit));
  EXPECT_GT(centre_lit, 1000);
  EXPECT_GT(shell_lit, 1000);
  // The glow has moved: much of what the shells light is dark while the cores glow.
  long moved = 0;
  for (int y = 0; y < shell.height; ++y)
    for (int x = 0; x < shell.width; ++x) {
      const unsigned char* a = shell.pixel(x, y);
      const unsigned char* b = centre.pixel(x, y);
      if (std::max({a[0], a[1], a[2]}) > 8 && std::max({b[0], b[1], b[2]}) <= 8) ++moved;
    }
  EXPECT_GT(moved, shell_lit / 5) << "the lit shell lies elsewhere than the lit core";
  EXPECT_GT(mean_abs_difference(centre, shell), 10.0);
}

// When the wave crosses the shells around the camera (t = 1.05 and 1.3) the points it lights
// feed the glow, but mesh 15 keeps few vertices there, so the frame does not flood white (more
// than half of it was white at t = 1.3 when those shells held most of the vertices).
TEST_F(WaveGlow, TheWaveThroughTheOuterShellsDoesNotFloodTheFrame) {
  if (!texture_has_image(tex_crysenvi)) GTEST_SKIP() << "crysenvi.jpg missing";
  for (float t : {1.05f, 1.3f, 1.6f}) {
    const Frame frame = draw_scene(scene_wave_glow, t, frame_name("wave_glow_crossing", t));
    EXPECT_LT(measure_exposure(frame.rgb.data(), frame.rgb.size() / 3).white, 0.3) << t;
  }
}

// The glow source's points go through the point culling: mesh 15 fits its capacity. A denser
// mesh fails here rather than quietly sending every point each frame (19 fps instead of 60).
TEST(WaveGlowMesh, FitsThePointCulling) {
  if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  EXPECT_GT(mesh_data(15).vertex_count, 0);
  EXPECT_LE(mesh_data(15).vertex_count, point_cull_capacity);
}

}  // namespace
