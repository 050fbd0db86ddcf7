// The fast generator kernels and time curves against their plain formulas, written out here
// the slow, obvious way: whole images over sweeps of time and darkness, and bit patterns of
// the curves over a spread of all floats. Any rewrite of the kernels must keep every byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "assets/fresh_process.h"
#include "assets/generators.h"
#include "toolkit/vecmath.h"

namespace {

// ---- noise ----

// The generator's first state; Lcg.StartsWithTheKnownSequence pins the values it gives.
constexpr std::uint32_t kFirstState = 0x71947387u;

// One fill from the plain formula: every pixel converts its shifted base grey through double.
void reference_noise(std::uint32_t& state, float darkness, unsigned char* image) {
  const double shift = (0.5 - double(darkness)) * 512.0;
  for (int k = 0; k < 128 * 128; ++k) {
    state *= 0x81928563u;
    const int base = clamp_u8((int(state >> 17) >> 7) * 4 - 256);
    const double value = base + shift;
    const int grey = !(value > 0.0) ? 0 : value >= 255.0 ? 255 : int(value);
    image[3 * k] = image[3 * k + 1] = image[3 * k + 2] = static_cast<unsigned char>(grey);
  }
}

TEST(NoiseEquivalence, EveryFillMatchesThePlainFormula) {
  expect_in_fresh_process([](FreshChecks& check) {
    std::vector<float> darkness = {0.0f,
                                   0.3f,
                                   0.5f,
                                   0.8f,
                                   1.0f,
                                   -0.25f,
                                   1.5f,
                                   0.123f,
                                   1e-30f,
                                   0.499f,
                                   0.501f,
                                   -1e30f,
                                   1e30f,
                                   std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity()};
    for (int i = 0; i <= 400; ++i) darkness.push_back(-0.5f + i / 200.0f);
    std::uint32_t state = kFirstState;
    static unsigned char want[128 * 128 * 3];
    for (float d : darkness) {
      fill_noise(d);
      reference_noise(state, d, want);
      int differing = 0;
      for (int k = 0; k < 128 * 128 * 3; ++k) differing += image_scratch[k] != want[k];
      check.equal(differing, 0, "bytes differing at darkness " + std::to_string(d));
    }
    // The generator was left where the plain loop leaves it.
    state *= 0x81928563u;
    check.equal(lcg_next(), int(state >> 17), "the next generator value");
  });
}

// ---- plasma ----

int sine_at(std::int32_t k) {
  return sine_table[k & 0xFFF];
}

std::int32_t negate(std::int32_t v) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

// The plasma pixel by pixel: nested sine look-ups and the contrast stretch in double.
void reference_plasma(unsigned char* image, float t) {
  std::int32_t p = 0;
  const double scaled = double(t) * 262144.0;
  if (std::isfinite(scaled))
    p = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(scaled, 4294967296.0))));
  const std::int32_t q = std::int32_t(32768.0 * std::sin(double(t) * 4.0 * 1.573));
  std::int32_t k = 1;
  if (t >= 2.0f) {
    const double r = std::fmod(double(t) * 8.0 + 0.5, 1.0);
    k = std::int32_t((2.0 - r * r * r) * 16384.0);
  }
  for (std::int32_t y = 0; y < 256; ++y)
    for (std::int32_t x = 0; x < 256; ++x) {
      const int a =
          sine_at(sine_at(15 * x + (negate(p) >> 7)) + sine_at(25 * y + (negate(q) >> 6)));
      const int b = sine_at(sine_at(30 * x + (q >> 8)) + sine_at(22 * y + (negate(p) >> 6)));
      const int c = sine_at(sine_at(22 * x + (negate(q) >> 9)) + sine_at(15 * y + (q >> 7)));
      int v = radial_field[y * 256 + x] - ((a + b + c) >> 3);
      if (v < 0) v = 0;
      const int h = clamp_u16(int((v - 16384) * 1.5 + k));
      unsigned char* out = &image[3 * (y * 256 + x)];
      out[0] = out[1] = out[2] = static_cast<unsigned char>(clamp_u8(h >> 7));
    }
}

void expect_plasma_matches(float t) {
  static unsigned char got[256 * 256 * 3], want[256 * 256 * 3];
  render_plasma(got, t);
  reference_plasma(want, t);
  int differing = 0, first = -1;
  for (int i = 0; i < 256 * 256 * 3; ++i)
    if (got[i] != want[i]) {
      if (first < 0) first = i;
      ++differing;
    }
  EXPECT_EQ(differing, 0) << "t = " << t << ", first differing byte " << first;
}

TEST(PlasmaEquivalence, ImagesMatchThePlainFormula) {
  for (float phase : {11.4f, 0.0f}) {
    build_tables(phase);
    // Edges: the beat brightness switching on at 2, a new beat each eighth, the scroll wrapping
    // below -8192, and far times where the sines are coarse.
    for (float t : {0.0f, -0.0f, 1.9999999f, 2.0f, 2.0625f, 2.1249999f, 2.125f, 7.49f, -1.25f,
                    -8192.0f, -8192.004f, -9000.0f, 20000.5f, 1e7f, -1e7f, 1e30f, -3.4e38f})
      expect_plasma_matches(t);
    for (int i = 0; i <= 160; ++i) expect_plasma_matches(-3.0f + i * (63.0f / 160));
  }
  build_tables(11.4f);
}

TEST(TablesEquivalence, RadialFieldMatchesThePlainFormula) {
  for (float phase : {11.4f, 0.0f, -2.5f, 1000.25f}) {
    build_tables(phase);
    int differing = 0;
    for (int i = 0; i < 256; ++i)
      for (int j = 0; j < 256; ++j) {
        const double di = 128 - i, dj = 128 - j;
        const double value = 65535.0 - 300.0 * std::sqrt(dj * dj + di * di) -
                             (4096.0 + 4096.0 * std::sin((i + j) * 0.06283185307179587 + phase)) -
                             (4096.0 + 4096.0 * std::sin(i * 0.020943951023931956)) +
                             (2048.0 + 2048.0 * std::sin(j * 0.019634954084936207));
        differing += radial_field[i * 256 + j] != clamp_u16(int(value));
      }
    EXPECT_EQ(differing, 0) << "phase " << phase;
  }
  build_tables(11.4f);
}

// ---- time curves ----

float plain_int_part(float x) {
  return float(double(x) - std::fmod(double(x), 1.0));
}

float plain_tri_wave(float x) {
  const float m = float(std::fmod(double(x), 2.0));
  return m > 1.0f ? 2.0f - m : m;
}

float plain_rhythm_pulse(float x) {
  static constexpr int pattern[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0};
  const float u = x * 64.0f;
  if (!std::isfinite(u)) return 0.0f;
  const int step = int(std::fmod(double(plain_int_part(u)), 16.0)) & 15;
  const float f = float(std::fmod(double(u), 1.0));
  return float((1.0 - double(f)) * pattern[step]);
}

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

float float_of(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Same bits, or both NaN.
bool same(float got, float want) {
  return bits_of(got) == bits_of(want) || (std::isnan(got) && std::isnan(want));
}

// Mismatches of the three curves at x; the first few are reported.
int check_curves_at(float x, int& reported) {
  int mismatches = 0;
  const struct {
    const char* name;
    float got, want;
  } results[] = {{"int_part", int_part(x), plain_int_part(x)},
                 {"tri_wave", tri_wave(x), plain_tri_wave(x)},
                 {"rhythm_pulse", rhythm_pulse(x), plain_rhythm_pulse(x)}};
  for (const auto& r : results)
    if (!same(r.got, r.want)) {
      ++mismatches;
      if (reported++ < 10)
        ADD_FAILURE() << r.name << "(" << x << " = 0x" << std::hex << bits_of(x) << ") gives "
                      << r.got << ", the plain formula " << r.want;
    }
  return mismatches;
}

TEST(CurveEquivalence, SignedZerosWholeNumbersAndTheFloatLimits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float cases[] = {0.0f,
                         -0.0f,
                         1.0f,
                         -1.0f,
                         2.0f,
                         -2.0f,
                         3.0f,
                         -4.0f,
                         0.5f,
                         -0.5f,
                         1.5f,
                         -1.5f,
                         0.99999994f,
                         1.0000001f,
                         1.9999999f,
                         -1.9999999f,
                         0.015625f,
                         -0.015625f,
                         8388607.5f,
                         8388608.0f,
                         16777215.0f,
                         16777216.0f,
                         -16777217.0f,
                         1e30f,
                         -1e30f,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::lowest(),
                         std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(),
                         -std::numeric_limits<float>::denorm_min(),
                         inf,
                         -inf,
                         std::numeric_limits<float>::quiet_NaN()};
  int reported = 0, mismatches = 0;
  for (float x : cases) mismatches += check_curves_at(x, reported);
  EXPECT_EQ(mismatches, 0);
}

TEST(CurveEquivalence, SpreadOverEveryExponentAndSign) {
  // Every 4093rd bit pattern (a prime stride, so the low mantissa bits vary too): about a
  // million floats covering both signs, every exponent, the subnormals, infinities and NaNs.
  int reported = 0, mismatches = 0;
  for (std::uint64_t b = 0; b < (std::uint64_t(1) << 32); b += 4093)
    mismatches += check_curves_at(float_of(std::uint32_t(b)), reported);
  // And densely across the demo's own times: steps of 1/4096 of a pattern from -4 to 64.
  for (int i = -4 * 4096; i <= 64 * 4096; ++i)
    mismatches += check_curves_at(float(i) / 4096.0f, reported);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
