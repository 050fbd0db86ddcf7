/*
 * Pins the generators to known numbers, from the clamps and the 15-bit random sequence up to the
 * noise image, the look-up tables and the plasma drawn from those tables. The random state,
 * image_scratch and the tables belong to the whole process, and that decides how a test is set up.
 * Tests that expect particular random values run their bodies in a newly started child, where the
 * sequence is at its beginning. Table and plasma tests expect phase 11.4, so build_tables has to
 * run before them, and a test that changes the phase has to set it back.
 */
#include "assets/generators.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/fresh_process.h"

namespace {

TEST(Clamps, LimitToTheirRanges) {
  const struct {
    int v, u8, u16;
  } cases[] = {{-1, 0, 0},          {-100000, 0, 0},     {0, 0, 0},
               {128, 128, 128},     {255, 255, 255},     {256, 255, 256},
               {65535, 255, 65535}, {65536, 255, 65535}, {1 << 30, 255, 65535}};
  for (const auto& c : cases) {
    EXPECT_EQ(clamp_u8(c.v), c.u8) << c.v;
    EXPECT_EQ(clamp_u16(c.v), c.u16) << c.v;
  }
}

TEST(Lcg, StartsWithTheKnownSequence) {
  expect_in_fresh_process([](FreshChecks& check) {
    const int expected[] = {31541, 24843, 23853, 6958, 18565, 7040, 17034, 22519};
    for (int i = 0; i < 8; ++i) check.equal(lcg_next(), expected[i], "value " + std::to_string(i));
  });
}

// Moves this process's generator on by 100000 values. The tests that pin a sequence don't notice,
// because their bodies run in a child with its own initial state.
TEST(Lcg, StaysInFifteenBits) {
  for (int i = 0; i < 100000; ++i) {
    const int v = lcg_next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

const unsigned char* pixel(int k) {
  return &image_scratch[3 * k];
}

// The first fill after start: pixels 0..7 come from the first eight generator values.
struct NoiseCase {
  float darkness;
  unsigned char first[8];
};

TEST(Noise, FirstFillShiftsTheBaseNoiseByDarkness) {
  const NoiseCase cases[] = {
      {0.5f, {255, 255, 255, 0, 255, 0, 255, 255}},
      {0.25f, {255, 255, 255, 128, 255, 128, 255, 255}},
      {0.7f, {152, 152, 152, 0, 152, 0, 152, 152}},
  };
  for (const NoiseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "darkness " << c.darkness);
    // A child per darkness makes each fill start from the same base noise. At 0.7 the shift is
    // (0.5 - 0.7) * 512 = -102.4, so white becomes int(255 - 102.4) = 152 and black stays at 0.
    expect_in_fresh_process([&c](FreshChecks& check) {
      fill_noise(c.darkness);
      for (int k = 0; k < 8; ++k)
        check.equal(pixel(k)[0], c.first[k], "pixel " + std::to_string(k));
      // Pixels 9, 12 and 13 are mid greys in the base noise.
      const double shift = (0.5 - double(c.darkness)) * 512;
      check.equal(pixel(9)[0], clamp_u8(int(224 + shift)), "pixel 9");
      check.equal(pixel(12)[0], clamp_u8(int(240 + shift)), "pixel 12");
      check.equal(pixel(13)[0], clamp_u8(int(212 + shift)), "pixel 13");
    });
  }
}

TEST(Noise, OneFillTakesExactly16384GeneratorValues) {
  expect_in_fresh_process([](FreshChecks& check) {
    fill_noise(0.5f);
    // A fill draws one value per pixel, 128 * 128 = 16384, so the next draw must be number 16385.
    check.equal(lcg_next(), 8826, "the 16385th value");
  });
}

TEST(Noise, BaseNoiseIsAQuarterBlackHalfWhiteAndStepsOfFour) {
  expect_in_fresh_process([](FreshChecks& check) {
    fill_noise(0.5f);
    int black = 0, white = 0, grey_channels_differ = 0, off_step = 0;
    for (int k = 0; k < 128 * 128; ++k) {
      const unsigned char* p = pixel(k);
      grey_channels_differ += p[0] != p[1] || p[0] != p[2];
      black += p[0] == 0;
      white += p[0] == 255;
      // White is the clamp limit 255, which is no multiple of 4, so it is exempt from the step
      // check.
      off_step += p[0] != 255 && p[0] % 4 != 0;
    }
    check.equal(grey_channels_differ, 0, "pixels with unequal channels");
    check.equal(off_step, 0, "greys off the steps of 4");
    check.equal(black, 4186, "black pixels");
    check.equal(white, 8162, "white pixels");
  });
}

TEST(Noise, DarknessZeroIsWhiteAndOneIsBlack) {
  // 7 is neither expected result, so a byte the first fill skipped would show. The generator's
  // state doesn't matter here: shifts of +256 and -256 push every base grey to a clamp limit.
  for (int k = 0; k < 128 * 128 * 3; ++k) image_scratch[k] = 7;
  fill_noise(0.0f);
  for (int k = 0; k < 128 * 128 * 3; ++k) ASSERT_EQ(image_scratch[k], 255) << k;
  fill_noise(1.0f);
  for (int k = 0; k < 128 * 128 * 3; ++k) ASSERT_EQ(image_scratch[k], 0) << k;
  // Only the 128x128 image is written; the rest of the buffer is left alone.
  image_scratch[128 * 128 * 3] = 99;
  fill_noise(0.5f);
  EXPECT_EQ(image_scratch[128 * 128 * 3], 99);
}

// The tables are built once for the suite, and its tests only read them.
class Tables : public testing::Test {
 protected:
  static void SetUpTestSuite() { build_tables(11.4f); }
};

TEST_F(Tables, SineTableIsAScaledCosine) {
  const struct {
    int k, value;
  } cases[] = {{0, 65535}, {1, 65534}, {1024, 32768}, {2048, 1}, {3000, 29156}, {3072, 32767}};
  for (const auto& c : cases) EXPECT_EQ(sine_table[c.k], c.value) << "k = " << c.k;
  // Symmetric about k = 2048 up to the truncation.
  for (int k = 0; k < 4096; ++k) {
    ASSERT_GE(sine_table[k], 1);
    // The mask pairs k = 0 with itself instead of index 4096. The tolerance is needed: entry 1024
    // is 32768 while its mirror, 3072, is 32767.
    ASSERT_NEAR(sine_table[k], sine_table[(4096 - k) & 4095], 1) << "k = " << k;
  }
}

TEST_F(Tables, RadialFieldSamples) {
  const struct {
    int row, column, value;
  } cases[] = {{0, 0, 8850}, {128, 128, 55865}, {0, 255, 253}, {100, 37, 24888}, {255, 255, 8962}};
  for (const auto& c : cases)
    EXPECT_EQ(radial_field[c.row * 256 + c.column], c.value) << c.row << ", " << c.column;
}

TEST(TablesPhase, PhaseMovesOnlyTheDiagonalWave) {
  build_tables(0.0f);
  const std::uint16_t at_zero = radial_field[100 * 256 + 37];
  build_tables(11.4f);
  EXPECT_NE(radial_field[100 * 256 + 37], at_zero);
  EXPECT_EQ(radial_field[100 * 256 + 37], 24888);
  // (i + j) * 2 pi / 100 + phase: a phase of 2 pi gives the same field.
  build_tables(float(11.4 - 6.283185307179586));
  EXPECT_NEAR(radial_field[100 * 256 + 37], 24888, 1);
  // The tables outlive this test, so the phase other tests rely on is put back.
  build_tables(11.4f);
}

struct PlasmaCase {
  float t;
  int x, y;
  unsigned char grey;
};

// From t = 2 a beat term lifts the darkest possible pixel. At t = 2, r = fmod(2 * 8 + 0.5, 1) =
// 0.5 and the term is (2 - 0.125) * 16384 = 30720; a field value of 0 then gives (-24576 + 30720)
// >> 7 = 48, as at (0, 0). At 2.0625, r is 0, the term is 32768 and the same pixel gives 64.
TEST_F(Tables, PlasmaPixelsFollowTheInterferenceFormula) {
  // Reference values worked out independently in double precision.
  const PlasmaCase cases[] = {
      {0.0f, 128, 128, 255}, {0.0f, 0, 0, 0},          {1.5f, 104, 0, 97},
      {1.5f, 169, 14, 21},   {1.5f, 130, 21, 36},      {2.0f, 0, 0, 48},
      {2.0f, 13, 0, 87},     {2.0f, 200, 37, 188},     {2.0f, 64, 190, 201},
      {2.0625f, 0, 0, 64},   {2.0625f, 13, 0, 117},    {2.0625f, 200, 37, 160},
      {3.3f, 65, 0, 82},     {3.3f, 78, 0, 46},        {3.3f, 91, 0, 170},
      {7.49f, 0, 0, 54},     {7.49f, 200, 37, 92},     {-1.25f, 91, 0, 46},
      {-1.25f, 78, 7, 43},   {-1.25f, 128, 128, 238},  {-1.25f, 64, 190, 181},
      {20000.5f, 0, 0, 48},  {20000.5f, 255, 255, 48},
  };
  static unsigned char image[256 * 256 * 3];
  for (const PlasmaCase& c : cases) {
    render_plasma(image, c.t);
    const unsigned char* p = &image[3 * (c.y * 256 + c.x)];
    EXPECT_EQ(p[0], c.grey) << "t = " << c.t << " at " << c.x << ", " << c.y;
    EXPECT_EQ(p[1], p[0]);
    EXPECT_EQ(p[2], p[0]);
  }
}

TEST_F(Tables, PlasmaScrollWrapsForLargeNegativeTimes) {
  // t * 262144 is beyond 32 bits here; the scroll wraps instead of overflowing.
  const PlasmaCase cases[] = {{-9000.0f, 104, 7, 35},
                              {-9000.0f, 117, 7, 33},
                              {-9000.0f, 156, 21, 43},
                              {-9000.0f, 64, 190, 20}};
  static unsigned char image[256 * 256 * 3];
  // -9000 * 262144 = -2359296000 wraps to 1935671296. Adding 2^32 leaves the pattern in place,
  // since after the shifts by 6 or 7 it is a whole number of 4096-entry table periods.
  render_plasma(image, -9000.0f);
  for (const PlasmaCase& c : cases)
    EXPECT_EQ(image[3 * (c.y * 256 + c.x)], c.grey) << c.x << ", " << c.y;
}

double mean_grey(const unsigned char* image) {
  double sum = 0;
  for (int k = 0; k < 256 * 256; ++k) sum += image[3 * k];
  return sum / (256 * 256);
}

TEST_F(Tables, PlasmaIsDarkBeforeTimeTwo) {
  static unsigned char image[256 * 256 * 3];
  render_plasma(image, 1.99f);
  int dark = 0;
  for (int k = 0; k < 256 * 256; ++k) dark += image[3 * k] < 32;
  EXPECT_GT(dark, 256 * 256 / 2);
  const double before = mean_grey(image);
  render_plasma(image, 2.0f);
  const double at_two = mean_grey(image);
  // The beat term jumps from 1 to 30720 at t = 2, worth 240 grey levels before clamping, so a
  // margin of 40 is easily met.
  EXPECT_GT(at_two, before + 40);
}

TEST_F(Tables, PlasmaWritesEveryPixel) {
  static unsigned char image[256 * 256 * 3];
  for (unsigned char& b : image) b = 77;
  render_plasma(image, 2.0f);
  int untouched = 0;
  for (int k = 0; k < 256 * 256; ++k)
    if (image[3 * k] == 77 && image[3 * k + 1] == 77 && image[3 * k + 2] == 77) ++untouched;
  // A grey of exactly 77 can occur naturally; far fewer than a row of them.
  EXPECT_LT(untouched, 256);
}

}  // namespace
