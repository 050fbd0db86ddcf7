// The beat flashes of the scenes that fire eight a unit, half way between the eighths
// (draw_flash(t + 1/16, 8, amount)): one table. With the scene's own textures black, what is
// left of its picture is its flash, a flat grey amount x (1 - phase)^5: at its peak the full
// amount, a quarter of the way on (0.75)^5 of it, half way (the scene's first frame) a
// thirty-second, and just before the next peak next to nothing. Where the untextured parts of a
// scene stay (the zoom glow's plain copy of its mesh, the jelly blob's streak of points), the
// darkest fiftieth of the picture carries the flash.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "support/scene_fixture.h"

namespace {

struct FlashScene {
  const char* row;     // the timeline row of the scene
  double amount;       // the flash's peak, 0..1
  bool flat;           // with its textures black, nothing but the flash is left
  GLuint* blacked[3];  // the scene's textures, drawn black
};

std::ostream& operator<<(std::ostream& out, const FlashScene& s) {
  return out << s.row;
}

const FlashScene flash_scenes[] = {
    {"cube_swarm", 0.4, true, {&tex_noise3, &tex_text1, nullptr}},
    {"zoom_glow", 0.4, false, {&tex_red6envi, &tex_watenvi, &tex_text1}},
    {"jelly_blob", 0.4, false, {&tex_red5envi, &tex_text1, nullptr}},
    {"needle_swarm", 0.3, true, {&tex_red4envi, &tex_crossh2, &tex_3dstylee}},
    {"frame_corridor", 0.2, true, {&tex_kukka_3d, &tex_3dstylee, nullptr}},
};

// The level of the darkest fiftieth of the picture, 0..255 (its first channel).
int darkest_fiftieth(const Frame& frame) {
  std::vector<int> v;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) v.push_back(frame.pixel(x, y)[0]);
  std::nth_element(v.begin(), v.begin() + v.size() / 50, v.end());
  return v[v.size() / 50];
}

class Flashes : public SceneTest, public ::testing::WithParamInterface<FlashScene> {};

TEST_P(Flashes, FireEightTimesAUnitAndDecayWithTheFifthPower) {
  const FlashScene& scene = GetParam();
  std::vector<SwappedTexture*> black;
  for (GLuint* texture : scene.blacked)
    if (texture != nullptr) black.push_back(new SwappedTexture(*texture, 0));
  const TimelineRow& row = timeline_row(scene.row);
  // A peak of the flash near the middle of the scene: scene time 1/16 + k/8.
  const double middle = (row.lower + row.upper) / 2 - row.first.offset;
  const double peak = 0.0625 + 0.125 * std::floor((middle - 0.0625) / 0.125);
  struct Phase {
    double t;      // scene time
    double share;  // of the peak
  };
  const Phase phases[] = {
      {peak, 1},
      {peak + 0.03125, 0.2373046875},
      {row.lower - row.first.offset, 1 / 32.0},  // the scene's first frame, half way
      {peak - 0.0001, 0},
  };
  for (const Phase& phase : phases) {
    const float t = static_cast<float>(phase.t);
    SCOPED_TRACE(testing::Message() << "t = " << t);
    const Frame frame = draw_scene(row.first.draw, t, frame_name(scene.row, t));
    const double grey = phase.share * scene.amount * 255;
    if (scene.flat) {
      EXPECT_NEAR(mean_level(frame), grey, 1.5);
      EXPECT_LE(frame.max_channel(0, 0, frame.width, frame.height) - min_channel(frame), 2)
          << "one flat layer";
    } else {
      EXPECT_NEAR(darkest_fiftieth(frame), grey, 2.0);
    }
  }
  for (SwappedTexture* swapped : black) delete swapped;
}

INSTANTIATE_TEST_SUITE_P(BeatFlashes, Flashes, ::testing::ValuesIn(flash_scenes),
                         [](const auto& info) { return std::string(info.param.row); });

}  // namespace
