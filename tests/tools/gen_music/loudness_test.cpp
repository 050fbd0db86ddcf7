// The generator's loudness, true-peak and limiter code against signals with known answers.
#include "loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/case_names.h"

namespace {

constexpr int rate = 44100;

std::vector<float> sine(double freq, double amplitude, double seconds, double phase = 0) {
  std::vector<float> x(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * freq * i / rate + phase));
  }
  return x;
}

double db(double linear) {
  return 20 * std::log10(linear);
}

struct ToneCase {
  double amplitude;
  bool both_channels;
  double expected_lufs;
};

std::ostream& operator<<(std::ostream& out, const ToneCase& c) {
  return out << "amplitude " << shortest(c.amplitude) << (c.both_channels ? " both" : " left");
}

class ToneLoudness : public testing::TestWithParam<ToneCase> {};

// A 997 Hz sine of peak level A dBFS reads A LUFS on both channels, A - 3.01 on one.
TEST_P(ToneLoudness, MatchesReferenceLevel) {
  const ToneCase c = GetParam();
  const std::vector<float> tone = sine(997.0, c.amplitude, 5.0);
  const std::vector<float> silence(tone.size(), 0.0f);
  const double lufs = integrated_loudness(
      tone.data(), c.both_channels ? tone.data() : silence.data(), tone.size(), rate);
  EXPECT_NEAR(lufs, c.expected_lufs, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sines, ToneLoudness,
                         testing::Values(ToneCase{1.0, true, 0.0}, ToneCase{1.0, false, -3.01},
                                         ToneCase{0.1, true, -20.0}, ToneCase{0.01, false, -43.01}),
                         PrintedName());

// Blocks below -70 LUFS and blocks more than 10 LU below the mean are not counted: adding
// silence or a much quieter passage to a tone leaves its loudness unchanged.
TEST(IntegratedLoudness, GatesSilenceAndQuietPassages) {
  const std::vector<float> loud = sine(997.0, 0.1, 10.0);
  for (double quiet_amplitude : {0.0, 0.001, 0.01}) {
    std::vector<float> x = loud;
    const std::vector<float> quiet = sine(997.0, quiet_amplitude, 10.0);
    x.insert(x.end(), quiet.begin(), quiet.end());
    EXPECT_NEAR(integrated_loudness(x.data(), x.data(), x.size(), rate), -20.0, 0.1)
        << "quiet part at " << quiet_amplitude;
  }
  // A passage only 6 LU quieter passes the relative gate and lowers the result.
  std::vector<float> x = loud;
  const std::vector<float> softer = sine(997.0, 0.05, 10.0);
  x.insert(x.end(), softer.begin(), softer.end());
  EXPECT_LT(integrated_loudness(x.data(), x.data(), x.size(), rate), -21.0);
}

TEST(IntegratedLoudness, SilenceHasNoLoudness) {
  const std::vector<float> silence(rate * 2, 0.0f);
  EXPECT_TRUE(
      std::isinf(integrated_loudness(silence.data(), silence.data(), silence.size(), rate)));
}

// K-weighting: the high pass removes rumble, the shelf lifts the presence range by about 4 dB.
TEST(IntegratedLoudness, WeightsFrequencies) {
  auto lufs = [](double freq) {
    const std::vector<float> x = sine(freq, 0.1, 4.0);
    return integrated_loudness(x.data(), x.data(), x.size(), rate);
  };
  EXPECT_LT(lufs(20.0), -20.0 - 10.0);
  // Weighting per the 48 kHz reference filter: -1.13 dB at 100 Hz, +4.04 dB at 8 kHz, +0.69 dB
  // at 1 kHz (which the -0.691 offset cancels).
  EXPECT_NEAR(lufs(100.0), -20.0 - 1.13 - 0.69, 0.15);
  EXPECT_NEAR(lufs(8000.0), -20.0 + 4.04 - 0.69, 0.15);
}

TEST(ShortTermLoudness, FollowsLevelChanges) {
  std::vector<float> x = sine(997.0, 0.1, 6.0);
  const std::vector<float> loud = sine(997.0, 1.0, 6.0);
  x.insert(x.end(), loud.begin(), loud.end());
  const size_t hop = rate / 10;
  const std::vector<double> st = short_term_loudness(x.data(), x.data(), x.size(), rate, hop);
  ASSERT_EQ(st.size(), 120u);
  EXPECT_NEAR(st[50], -20.0, 0.1);  // 2 to 5 s: the quiet tone only
  EXPECT_NEAR(st[110], 0.0, 0.1);   // 8 to 11 s: the loud tone only
}

// A quarter-rate sine sampled 45 degrees off its peaks: every sample is at 0.707, the
// waveform between them reaches 1.
TEST(TruePeak, FindsPeaksBetweenSamples) {
  const std::vector<float> x = sine(rate / 4.0, 1.0, 0.1, std::numbers::pi / 4);
  float sample_peak = 0;
  for (float v : x) sample_peak = std::max(sample_peak, std::fabs(v));
  EXPECT_NEAR(db(sample_peak), -3.01, 0.01);
  EXPECT_NEAR(db(true_peak(x.data(), x.size())), 0.0, 0.2);
}

TEST(TruePeak, EnvelopeIsAtLeastTheSample) {
  const std::vector<float> x = sine(1234.5, 0.8, 0.2);
  const std::vector<float> env = true_peak_envelope(x.data(), x.size());
  ASSERT_EQ(env.size(), x.size());
  for (size_t i = 0; i < x.size(); ++i) ASSERT_GE(env[i], std::fabs(x[i]));
}

// The limiter's gain keeps every peak under the ceiling, leaves quiet material alone and
// changes smoothly.
TEST(Limiter, HoldsCeilingAndLeavesQuietPartsAlone) {
  std::vector<float> peak(rate, 0.2f);
  for (size_t spike : {5000u, 5003u, 20000u, 30000u}) peak[spike] = 1.6f;
  for (size_t i = 40000; i < 41000; ++i) peak[i] = 0.9f;
  const float input_gain = 1.5f, ceiling = 0.8f;
  const size_t attack = 66;
  const std::vector<float> gain = limiter_gain(peak, input_gain, ceiling, attack, 0.05 * rate);
  ASSERT_EQ(gain.size(), peak.size());
  float largest_step = 0;
  for (size_t i = 0; i < peak.size(); ++i) {
    ASSERT_LE(peak[i] * input_gain * gain[i], ceiling * 1.0001f) << "sample " << i;
    ASSERT_GT(gain[i], 0.0f);
    ASSERT_LE(gain[i], 1.0f);
    if (i) largest_step = std::max(largest_step, std::fabs(gain[i] - gain[i - 1]));
  }
  EXPECT_LT(largest_step, 0.02f);
  EXPECT_FLOAT_EQ(gain[2000], 1.0f);          // 0.3 at this gain: far under the ceiling
  EXPECT_FLOAT_EQ(gain[4000], 1.0f);          // before the first spike's attack
  EXPECT_LT(gain[20000 - attack / 2], 1.0f);  // the reduction starts ahead of the peak
  EXPECT_GT(gain[39500], 0.98f);              // recovering between events
}

// A peak in the very first samples (an impact on the first beat) is held like any other, and so
// is one in the last.
TEST(Limiter, HoldsPeaksAtTheEdges) {
  std::vector<float> peak(rate / 10, 0.2f);
  peak[3] = peak[peak.size() - 2] = 1.5f;
  const std::vector<float> gain = limiter_gain(peak, 1.0f, 0.8f, 66, 0.05 * rate);
  for (size_t i = 0; i < peak.size(); ++i) ASSERT_LE(peak[i] * gain[i], 0.8f * 1.0001f) << i;
}

}  // namespace
