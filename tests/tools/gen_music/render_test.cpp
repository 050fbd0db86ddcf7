// The mix and the master on small signals whose answer is known: a build's high pass that
// glides in instead of switching, the low end folded to mono, the room's early reflections,
// parts rendered alone adding up to the mix, the master reaching its loudness under its ceiling,
// and the encoded file decoded again to its own length with its overshoot held.
#include "render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis.h"
#include "dsp.h"
#include "effects.h"
#include "encode_mp3.h"
#include "instruments.h"
#include "loudness.h"
#include "master.h"

namespace {

Audio as_audio(const Stereo& s) {
  Audio a;
  a.ok = true;
  a.rate = sample_rate;
  a.channels = 2;
  a.left = s.left;
  a.right = s.right;
  return a;
}

double rms_db(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return 10 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

// A held low A (55 Hz) across pattern 11.5, where the lead-in's high pass (from 250 Hz) comes in
// on the beat bus: the note's fundamental goes soon after (the level 60 to 100 ms later at least
// 8 dB under the level before), but without a step: around the switch the signal moves from
// sample to sample no faster than it did while the note was held.
TEST(BeatBus, BuildHighPassGlidesIn) {
  Score score;
  score[bass].push_back({11.25 * 64, 32, 33, 0.8f, 0.0f});
  const int64_t samples = step_sample(11.7 * 64);
  std::vector<float> glue;
  const Stereo out = render_mix(score, samples, 2, Mute_set{}, glue);
  const size_t at = static_cast<size_t>(step_sample(11.5 * 64));
  const size_t ms = sample_rate / 1000;
  const double before = rms_db(out.left, at - 45 * ms, at - 5 * ms);
  EXPECT_GT(before, -30.0) << "the note sounds before the switch";
  EXPECT_LT(rms_db(out.left, at + 60 * ms, at + 100 * ms), before - 8.0);
  auto largest_step = [&](size_t from, size_t to) {
    float m = 0;
    for (size_t i = from; i < to; ++i) m = std::max(m, std::fabs(out.left[i] - out.left[i - 1]));
    return m;
  };
  EXPECT_LE(largest_step(at - 2 * ms, at + 2 * ms),
            2.0f * largest_step(at - 100 * ms, at - 5 * ms));
}

// An impact's rumble is different noise on each side; through the mix the band below 150 Hz
// comes out the same on both, while above 1 kHz the sides stay apart.
TEST(Mix, LowEndFoldedToMono) {
  Score score;
  score[boom].push_back({0, 1, 0, 1.0f, 0.0f});
  std::vector<float> glue;
  const Audio a = as_audio(render_mix(score, sample_rate * 3, 2, Mute_set{}, glue));
  const std::vector<Window_correlation> w = low_band_correlation(a, 150, 1.0);
  ASSERT_FALSE(w.empty());
  EXPECT_GT(w.front().level_db, -40.0);
  EXPECT_GE(w.front().correlation, 0.97);
  const Spectrum s = average_spectrum(a, 0, 1, 4096);
  EXPECT_GT(10 * std::log10(band_power(s.side, s.bin_hz, 1000, 4000) /
                            band_power(s.mid, s.bin_hz, 1000, 4000)),
            -20.0);
}

// The room answers an impulse with reflections within 5 to 45 ms (before the tail's combs, which
// come after its 25 ms pre-delay and their own 25 ms loops), and nothing in the first 4 ms.
TEST(Reverb, EarlyReflectionsBeforeTheTail) {
  const size_t n = sample_rate / 2;
  std::vector<float> send(n, 0.0f), room(n / automation_block + 1, 0.5f);
  send[100] = 1.0f;
  for (int side : {0, 1}) {
    std::vector<float> out(n, 0.0f);
    run_reverb_side(send.data(), n, side, room.data(), automation_block, 0.45f,
                    sample_rate * 25 / 1000, 1.0f, out.data());
    const size_t ms = sample_rate / 1000;
    auto energy = [&](size_t from_ms, size_t to_ms) {
      double sum = 0;
      for (size_t i = 100 + from_ms * ms; i < 100 + to_ms * ms; ++i) sum += out[i] * out[i];
      return sum;
    };
    EXPECT_EQ(energy(0, 4), 0.0) << "side " << side;
    EXPECT_GT(energy(5, 45), 0.08 * energy(0, 300)) << "side " << side;
  }
}

// Parts rendered alone through the whole mix's glue add up to the mix (the pad and the lead, on
// the beat bus and into the shared echo and reverb, which are linear).
TEST(Mix, PartsAloneAddUpToTheMix) {
  Score score;
  score[pad].push_back({0, 32, 57, 0.8f, 0.0f});
  score[lead].push_back({4, 12, 76, 0.8f, 0.3f});
  const int64_t samples = sample_rate * 4;
  std::vector<float> glue;
  const Stereo mix = render_mix(score, samples, 3, Mute_set{}, glue);
  Stereo sum{std::vector<float>(samples, 0.0f), std::vector<float>(samples, 0.0f)};
  for (Instrument alone : {pad, lead}) {
    Mute_set muted;
    muted.fill(true);
    muted[alone] = false;
    const Stereo part = render_mix(score, samples, 3, muted, glue);
    for (int64_t i = 0; i < samples; ++i) {
      sum.left[i] += part.left[i];
      sum.right[i] += part.right[i];
    }
  }
  double error = 0, level = 0;
  for (int64_t i = 0; i < samples; ++i) {
    error += std::pow(sum.left[i] - mix.left[i], 2) + std::pow(sum.right[i] - mix.right[i], 2);
    level += std::pow(mix.left[i], 2) + std::pow(mix.right[i], 2);
  }
  EXPECT_LT(10 * std::log10(error / level), -60.0);
}

// Noise with loud clicks mastered to -14 LUFS with a ceiling at -3 dBTP: it reaches the target,
// no true peak passes the ceiling, and the gain it reports turns the input into the output.
TEST(Master, ReachesTheTargetUnderTheCeiling) {
  const size_t n = sample_rate * 6;
  Stereo mix{std::vector<float>(n), std::vector<float>(n)};
  Noise noise(5);
  for (size_t i = 0; i < n; ++i) {
    const bool click = i % 11025 < 40;
    mix.left[i] = 0.05f * noise.next() + (click ? 0.6f : 0.0f);
    mix.right[i] = 0.05f * noise.next() + (click ? 0.6f : 0.0f);
  }
  Stereo input = mix, gain;
  const Master_report r = master(mix, -14.0, -3.0, true, gain);
  remove_dc(input);
  EXPECT_NEAR(integrated_loudness(mix.left.data(), mix.right.data(), n, sample_rate), -14.0, 0.05);
  EXPECT_NEAR(r.loudness, -14.0, 0.05);
  EXPECT_LE(
      20 * std::log10(std::max(true_peak(mix.left.data(), n), true_peak(mix.right.data(), n))),
      -3.0 + 0.05);
  for (size_t i = 0; i < n; i += 997) {
    ASSERT_NEAR(input.left[i] * gain.left[i], mix.left[i], 1e-4f) << i;
    ASSERT_NEAR(input.right[i] * gain.right[i], mix.right[i], 1e-4f) << i;
  }
}

// Where the decoded file's peaks pass the ceiling the master is lowered around them, and only
// there.
TEST(Master, HoldsTheDecodedPeaks) {
  const size_t n = sample_rate;
  Stereo decoded{std::vector<float>(n, 0.3f), std::vector<float>(n, 0.3f)};
  decoded.right[20000] = 0.95f;
  Stereo mix = decoded, gain{std::vector<float>(n, 1.0f), std::vector<float>(n, 1.0f)};
  const double held = hold_decoded_peaks(decoded, db_gain(-1.5), mix, gain);
  EXPECT_NEAR(held, 20 * std::log10(0.95 / db_gain(-1.5)), 0.05);
  EXPECT_LE(decoded.right[20000] * gain.right[20000], db_gain(-1.5) * 1.001f);
  EXPECT_LT(gain.left[20000], 1.0f) << "both sides move together";
  EXPECT_FLOAT_EQ(gain.left[5000], 1.0f) << "before the peak";
  EXPECT_GT(gain.left[40000], 0.999f) << "let go after it";
  EXPECT_NEAR(mix.left[40000], 0.3f, 0.0003f);
}

// A second of a tone encoded and decoded again: the same length, sample for sample in time
// (gapless), and the same level.
TEST(Mp3, DecodesToItsOwnLength) {
  const size_t n = sample_rate;
  std::vector<int16_t> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    left[i] = right[i] = static_cast<int16_t>(10000 * std::sin(two_pi * 440.0 * i / sample_rate));
  }
  const std::vector<uint8_t> mp3 = encode_mp3(left, right, sample_rate, 192, 5);
  std::vector<float> l, r;
  ASSERT_TRUE(decode_mp3(mp3, n, l, r));
  double original = 0, decoded = 0, cross = 0;
  for (size_t i = 2000; i < n - 2000; ++i) {
    original += std::pow(left[i] / 32768.0, 2);
    decoded += static_cast<double>(l[i]) * l[i];
    cross += left[i] / 32768.0 * l[i];
  }
  EXPECT_NEAR(10 * std::log10(decoded / original), 0.0, 0.2);
  EXPECT_GT(cross / std::sqrt(original * decoded), 0.99) << "aligned in time";
  EXPECT_FALSE(decode_mp3(mp3, n + 1, l, r)) << "a length it does not have";
}

}  // namespace
