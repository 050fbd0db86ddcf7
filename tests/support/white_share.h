// The white share of a scene's frames (pixels whose smallest channel is at least 98 %, as the
// exposure report counts them), for the scene tests that check a picture is not washed white.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measures.h"
#include "support/scene_fixture.h"

// Frames at scene time from, from + step, ... below to.
inline std::vector<double> white_shares(Scene scene, float from, float to, float step) {
  std::vector<double> white;
  for (float t = from; t < to; t += step) {
    const Frame frame = draw_scene(scene, t);
    white.push_back(measure_exposure(frame.rgb.data(), frame.rgb.size() / 3).white);
  }
  return white;
}

// What every row of the timeline is held to: a median white share of at most 0.08 and no frame
// above 0.15 (the frames are chosen away from the flash peaks).
inline void expect_mostly_off_white(const std::vector<double>& white) {
  ::testing::Test::RecordProperty("median_white", std::to_string(quantile(white, 0.5)));
  EXPECT_LE(quantile(white, 0.5), 0.08);
  EXPECT_LE(quantile(white, 1), 0.15);
}
