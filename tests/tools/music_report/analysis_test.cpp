// The measurements the soundtrack's report and tests rest on, against signals whose answer is
// known: a click placed in noise, a bass note of known harmonics, chords of a known key, a click
// train of known rate, and the finale's wave formula.
#include "analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "host/timeline.h"

namespace {

constexpr long rate = 44100;
constexpr double two_pi = 2 * std::numbers::pi;

Audio silence(double seconds) {
  Audio a;
  a.ok = true;
  a.rate = rate;
  a.channels = 2;
  a.left.assign(static_cast<size_t>(seconds * rate), 0.0f);
  a.right = a.left;
  return a;
}

// Repeatable white noise, -1..1.
struct Lcg {
  uint32_t state = 12345;
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

// A decaying 3 kHz burst starting at `at` seconds over quiet noise is found within half a
// millisecond, with a large rise; a burst 30 ms outside the window is not.
TEST(OnsetNear, FindsABurstInNoiseToHalfAMillisecond) {
  Audio a = silence(1.0);
  Lcg noise;
  for (size_t i = 0; i < a.left.size(); ++i) a.left[i] = a.right[i] = 0.01f * noise.next();
  const double at = 0.5123;
  for (size_t i = a.at(at); i < a.left.size(); ++i) {
    const double t = static_cast<double>(i) / rate - at;
    const float s = static_cast<float>(0.5 * std::exp(-t / 0.05) * std::sin(two_pi * 3000 * t));
    a.left[i] += s;
    a.right[i] += s;
  }
  const Onset found = onset_near(a, at + 0.01, 0.04, 1500, 8000);
  EXPECT_NEAR(found.seconds, at, 0.0005);
  EXPECT_GT(found.strength_db, 20.0);
  const Onset elsewhere = onset_near(a, at - 0.08, 0.04, 1500, 8000);
  EXPECT_LT(elsewhere.strength_db, 3.0);
}

// A bass note made of a falling saw over a sine of the same phase at 55 Hz: the fundamental is
// found and its lead over the second harmonic matches the partials' amplitudes (a saw's
// harmonic k has amplitude 2 / (pi k)).
TEST(FundamentalAgainstSecond, ReadsTheHarmonicsOfABassNote) {
  struct Case {
    double saw, sine;
  };
  for (Case c : {Case{1.0, 0.0}, Case{0.5, 0.6}}) {
    const double h1 = c.saw * 2 / std::numbers::pi + c.sine, h2 = c.saw * 1 / std::numbers::pi;
    Audio a = silence(3.0);
    for (size_t i = 0; i < a.left.size(); ++i) {
      const double phase = std::fmod(55.0 * static_cast<double>(i) / rate, 1.0);
      double saw = 0;  // the first 40 partials of a falling saw
      for (int k = 1; k <= 40; ++k)
        saw += 2 / (std::numbers::pi * k) * std::sin(two_pi * k * phase);
      a.left[i] = a.right[i] =
          static_cast<float>(0.3 * (c.saw * saw + c.sine * std::sin(two_pi * phase)));
    }
    const Harmonics h = fundamental_against_second(a, 0.0, 3.0);
    EXPECT_NEAR(h.fundamental_hz, 55.0, 1.0);
    EXPECT_NEAR(h.fundamental_minus_second_db, 20 * std::log10(h1 / h2), 0.5)
        << "saw " << c.saw << ", sine " << c.sine;
    EXPECT_GT(h.frames, 10);
  }
}

// Sustained Am, F, E major and Am chords read as A minor; C, F, G and C as C major.
TEST(EstimateKey, TellsAMinorFromItsRelativeMajor) {
  struct Case {
    std::vector<std::vector<int>> chords;  // MIDI notes
    const char* key;
  };
  const Case cases[] = {
      {{{45, 57, 60, 64}, {41, 57, 60, 65}, {40, 56, 59, 64}, {45, 57, 60, 64}}, "A minor"},
      {{{48, 55, 60, 64}, {41, 57, 60, 65}, {43, 55, 59, 62}, {48, 55, 60, 64}}, "C major"},
  };
  for (const Case& c : cases) {
    Audio a = silence(4.0 * c.chords.size());
    for (size_t i = 0; i < a.left.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      double s = 0;
      for (int note : c.chords[static_cast<size_t>(t / 4.0)]) {
        s += std::sin(two_pi * 440.0 * std::exp2((note - 69) / 12.0) * t);
      }
      a.left[i] = a.right[i] = static_cast<float>(0.1 * s);
    }
    EXPECT_EQ(estimate_key(average_spectrum(a, 0, a.seconds(), 8192)).name(), c.key);
  }
}

// Clicks four times a second over five seconds give twenty onsets on their times; a steady tone
// gives none after its start.
TEST(Onsets, CountsAClickTrainAndIgnoresASteadyTone) {
  Audio clicks = silence(5.2);
  for (int k = 0; k < 20; ++k) {
    const size_t at = clicks.at(0.1 + 0.25 * k);
    for (size_t n = 0; n < 400; ++n) {
      const float s = static_cast<float>(0.5 * std::exp(-static_cast<double>(n) / 60.0) *
                                         std::sin(two_pi * 2000.0 * n / rate));
      clicks.left[at + n] = clicks.right[at + n] = s;
    }
  }
  const std::vector<double> found = onsets(clicks);
  ASSERT_EQ(found.size(), 20u);
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(found[k], 0.1 + 0.25 * k, 0.012);

  Audio tone = silence(5.0);
  for (size_t i = 0; i < tone.left.size(); ++i) {
    tone.left[i] = tone.right[i] = static_cast<float>(0.3 * std::sin(two_pi * 440.0 * i / rate));
  }
  EXPECT_LE(onsets(tone).size(), 1u);
}

// The finale's wave radius 3 ((t - 0.33) 1.33)^6 mod 1 wraps at each listed time: just before
// it the radius is near 3, just after near 0; the wraps come ever faster.
TEST(FinaleWaveWrap, MatchesTheWaveRadiusFormula) {
  auto radius = [](double demo_time) {
    const double x = std::pow((demo_time - 52.0 - 0.33) * 1.33, 6.0);
    return 3.0 * (x - std::floor(x));
  };
  double last_gap = 1e9;
  for (int k = 1; k <= 100; ++k) {
    const double t = finale_wave_wrap(k);
    EXPECT_GT(radius(t - 1e-6), 2.9) << k;
    EXPECT_LT(radius(t + 1e-6), 0.1) << k;
    const double gap = finale_wave_wrap(k + 1) - t;
    EXPECT_LT(gap, last_gap);
    last_gap = gap;
  }
  EXPECT_NEAR(finale_wave_wrap(1), 53.082, 0.001);
}

// The picture events lie inside the timeline, each with a band to listen in; the six title
// bands and eleven greetings are all there.
TEST(PictureEvents, ListEveryCueOfThePicture) {
  int titles = 0, greetings = 0;
  for (const Picture_event& e : picture_events()) {
    EXPECT_GE(e.pattern, 0.0);
    EXPECT_LT(e.pattern, timeline_end);
    EXPECT_LT(e.low_hz, e.high_hz);
    titles += e.what == "title band";
    greetings += e.what == "greeting";
  }
  EXPECT_EQ(titles, 6);
  EXPECT_EQ(greetings, 11);
}

}  // namespace
