/*
 * Checks the exposure hazard measurements on synthetic input whose answers can be worked out by
 * hand. Flat two-tone frames test region luminance, and small pixel lists test the hue sorting and
 * its running tally. For flashes, the tests sample a brightness function into a LuminanceSwings,
 * take the times of its large changes and pass them to most_flashes, which counts two changes as
 * one flash. Each test builds its own data, so they can run in any order.
 */
#include "hazards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

std::vector<unsigned char> frame_of(unsigned char left, unsigned char right) {
  std::vector<unsigned char> rgb(size_t(kW) * kH * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) rgb[(size_t(y) * kW + x) * 3 + c] = x < kW / 2 ? left : right;
  return rgb;
}

// One region's changes for a luminance signal sampled at 60 frames a second.
std::vector<double> changes_of(double seconds, double (*signal)(double)) {
  LuminanceSwings swings;
  // Both ends are sampled: 3 seconds gives k = 0 to 180, which is 181 samples.
  for (int k = 0; k <= int(seconds * 60); ++k) swings.add(k / 60.0, signal(k / 60.0));
  return swings.changes();
}

TEST(RegionLuminance, HalfWhiteScreenIsHalfLitAndItsQuartersFollowTheirCells) {
  const auto rgb = frame_of(255, 0);
  const auto lum = region_luminance(rgb.data(), kW, kH);
  EXPECT_NEAR(lum[0], 0.5, 1e-9);
  EXPECT_NEAR(lum[1], 1.0, 1e-9);  // the window over cells 0-3: all white
  EXPECT_NEAR(lum[5], 0.0, 1e-9);  // cells 4-7: all black
  EXPECT_NEAR(lum[3], 0.5, 1e-9);  // cells 2-5 straddle the edge
  EXPECT_STREQ(region_name(0), "screen");
  // Quarter windows slide one cell at a time, five to a row after the whole screen at index 0, so
  // (1, 1) is 1 + 5 * 1 + 1 = 7.
  EXPECT_STREQ(region_name(7), "quarter at (1, 1)/8");
}

TEST(LuminanceSwings, TenHertzStrobeIsTenFlashesInASecond) {
  // Each period is six frames, three dark and three bright; its rise and fall make one flash.
  auto strobe = [](double s) { return std::fmod(s * 10, 1.0) < 0.5 ? 0.05 : 0.4; };
  const std::vector<double> changes = changes_of(3, strobe);
  const FlashPeak peak = most_flashes(changes, 1.0, 0, 3);
  EXPECT_EQ(peak.flashes, 10);
  EXPECT_LT(peak.at, 2.0);
}

TEST(LuminanceSwings, OnlyLargeSwingsWithADarkStateCount) {
  struct Case {
    const char* what;
    double (*signal)(double);
    int flashes;
  };
  const Case cases[] = {
      {"beat flash twice a second",
       [](double s) { return std::fmod(s * 2, 1.0) < 0.1 ? 0.3 : 0.05; }, 2},
      {"swing of 0.08 is below the threshold",
       [](double s) { return std::fmod(s * 10, 1.0) < 0.5 ? 0.1 : 0.18; }, 0},
      {"swing between bright states is harmless",
       [](double s) { return std::fmod(s * 10, 1.0) < 0.5 ? 0.82 : 1.0; }, 0},
      {"slow fade over three seconds is one change", [](double s) { return s / 3; }, 0},
      {"slow drift with small wobbles", [](double s) { return 0.3 + 0.04 * std::sin(40 * s); }, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(most_flashes(changes_of(3, c.signal), 1.0, 0, 3).flashes, c.flashes) << c.what;
}

TEST(LuminanceSwings, ChangesAreTakenFromTheLastExtremeNotTheLastFrame) {
  // A rise of 0.36 over twelve frames, each step 0.03, then the same fall: one rise, one fall.
  LuminanceSwings swings;
  int k = 0;
  // k runs on into the second loop so that time keeps increasing. Frame 3 is only 0.09 above the
  // start and frame 4 is 0.12 above; the peak of 0.46 falls at frame 12, and frame 16 is 0.12
  // below it.
  for (; k <= 12; ++k) swings.add(k / 60.0, 0.1 + 0.03 * k);
  for (int j = 1; j <= 12; ++j, ++k) swings.add(k / 60.0, 0.46 - 0.03 * j);
  ASSERT_EQ(swings.changes().size(), 2u);
  EXPECT_NEAR(swings.changes()[0], 4 / 60.0, 1e-9);   // 0.1 above the start at frame 4
  EXPECT_NEAR(swings.changes()[1], 16 / 60.0, 1e-9);  // 0.1 below the peak four frames on
}

TEST(MostFlashes, CountsOnlyWindowsStartingInTheRange) {
  const std::vector<double> changes = {0.1, 0.2, 0.3, 0.4, 5.0, 5.1};
  EXPECT_EQ(most_flashes(changes, 1.0, 0, 1).flashes, 2);
  EXPECT_EQ(most_flashes(changes, 1.0, 4, 6).flashes, 1);
  // A window starting at 4 reaches 5.0 at most, and a single change makes no flash.
  EXPECT_EQ(most_flashes(changes, 1.0, 1, 4).flashes, 0);
}

TEST(LongestRun, FindsTheLongestStretchOfWhiteFrames) {
  EXPECT_EQ(longest_run({}).length, 0);
  // The runs have lengths 1, 3 and 2; the longest covers indices 2 to 4.
  const FrameRun r = longest_run({true, false, true, true, true, false, true, true});
  EXPECT_EQ(r.length, 3);
  EXPECT_EQ(r.first, 2);
}

TEST(HueFamily, SortsPixelsIntoThePalette) {
  struct Case {
    unsigned char rgb[3];
    Hue family;
  };
  const Case cases[] = {
      {{230, 40, 20}, Hue::fire},      {{255, 150, 40}, Hue::fire},
      {{200, 30, 60}, Hue::fire},      {{40, 120, 255}, Hue::electric},
      {{60, 220, 255}, Hue::electric}, {{150, 60, 230}, Hue::violet},
      {{200, 200, 210}, Hue::neutral}, {{120, 220, 40}, Hue::off},
      {{230, 60, 200}, Hue::off},      {{200, 200, 40}, Hue::off},
      {{10, 10, 10}, Hue::count},      {{50, 0, 0}, Hue::count},
  };
  // Hue::count is the result for pixels too dark to classify, even a pure red of 50. The casts
  // print channels as numbers, not characters.
  for (const Case& c : cases)
    EXPECT_EQ(int(hue_family(c.rgb)), int(c.family))
        << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
}

TEST(PaletteCount, SharesAreOfTheLitPixelsOnly) {
  std::vector<unsigned char> rgb = {230, 40, 20, 40, 120, 255, 120, 220, 40, 0, 0, 0};
  PaletteCount p;
  p.add_frame(rgb.data(), 4);
  p.add_frame(rgb.data(), 4);
  // Three of the four pixels are lit, so two frames give 6 and fire has 2 of 6; counting black
  // would make it 2 of 8.
  EXPECT_DOUBLE_EQ(p.lit(), 6);
  EXPECT_DOUBLE_EQ(p.share(Hue::fire), 1.0 / 3);
  EXPECT_DOUBLE_EQ(p.share(Hue::off), 1.0 / 3);
  // With no frames added the share is 0, not the result of 0 / 0.
  EXPECT_DOUBLE_EQ(PaletteCount{}.share(Hue::fire), 0);
}

}  // namespace
