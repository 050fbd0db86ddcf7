// The measurements the soundtrack's report and tests rest on, against signals whose answer is
// known: a click placed in noise, a bass note of known harmonics, chords of a known key, a click
// train of known rate, the finale's wave formula, where a spectrum's energy ends, how alike the
// two sides are in the low end, how long a level holds, and drum bars told apart.
#include "analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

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

// A 1 kHz tone has all its energy at 1 kHz; white noise spreads it evenly, so 95 % of it lies
// below 95 % of the Nyquist frequency.
TEST(RolloffHz, FindsWhereTheEnergyEnds) {
  Audio tone = silence(2.0);
  for (size_t i = 0; i < tone.left.size(); ++i) {
    tone.left[i] = tone.right[i] = static_cast<float>(0.3 * std::sin(two_pi * 1000.0 * i / rate));
  }
  EXPECT_NEAR(rolloff_hz(average_spectrum(tone, 0, 2, 8192)), 1000.0, 20.0);
  Audio noise = silence(2.0);
  Lcg lcg;
  for (size_t i = 0; i < noise.left.size(); ++i) noise.left[i] = noise.right[i] = 0.3f * lcg.next();
  EXPECT_NEAR(rolloff_hz(average_spectrum(noise, 0, 2, 8192)), 0.95 * rate / 2, 400.0);
}

// Below the cutoff: the same low tone on both sides reads +1, on opposite sides -1, unrelated
// rumble on each side about 0; unrelated hiss above the band leaves the tone's +1 alone.
TEST(LowBandCorrelation, TellsMonoFromWideLowEnds) {
  struct Case {
    const char* what;
    double right_sign;  // of the tone on the right
    bool own_rumble;    // unrelated low noise on each side instead of the tone
    bool hiss;          // unrelated noise above 2 kHz on each side
    double low, high;   // expected correlation
  };
  const Case cases[] = {
      {"mono", 1, false, false, 0.999, 1.0},
      {"opposite", -1, false, false, -1.0, -0.999},
      {"unrelated", 1, true, false, -0.2, 0.2},
      {"mono under hiss", 1, false, true, 0.99, 1.0},
  };
  for (const Case& c : cases) {
    Audio a = silence(3.0);
    Lcg lcg_l, lcg_r;
    lcg_r.state = 999;
    double low_l = 0, low_r = 0, smooth_l = 0, smooth_r = 0;
    for (size_t i = 0; i < a.left.size(); ++i) {
      const double tone = 0.3 * std::sin(two_pi * 80.0 * i / rate);
      const double nl = lcg_l.next(), nr = lcg_r.next();
      low_l += 0.01 * (nl - low_l);  // about 70 Hz one-pole low pass
      low_r += 0.01 * (nr - low_r);
      smooth_l += 0.3 * (nl - smooth_l);  // hiss: the noise less its part below about 2 kHz
      smooth_r += 0.3 * (nr - smooth_r);
      const double high_l = nl - smooth_l, high_r = nr - smooth_r;
      a.left[i] =
          static_cast<float>(c.own_rumble ? 3 * low_l : tone) + (c.hiss ? 0.3f * high_l : 0);
      a.right[i] = static_cast<float>(c.own_rumble ? 3 * low_r : c.right_sign * tone) +
                   (c.hiss ? 0.3f * high_r : 0);
    }
    const std::vector<Window_correlation> w = low_band_correlation(a, 150, 1.0);
    ASSERT_EQ(w.size(), 3u) << c.what;
    for (const Window_correlation& x : w) {
      EXPECT_GE(x.correlation, c.low) << c.what << " at " << x.from;
      EXPECT_LE(x.correlation, c.high) << c.what << " at " << x.from;
      EXPECT_GT(x.level_db, -40.0) << c.what;
    }
  }
}

// A tone at -20 LUFS for 5 s, then at -10: the track reads both levels, and the stretch whose
// surrounding 3 s reach -15 starts where the loud part fills a quarter of the window.
TEST(LoudnessTrack, ReadsLevelsAndHowLongTheyHold) {
  Audio a = silence(10.0);
  for (size_t i = 0; i < a.left.size(); ++i) {
    const double amplitude = i < a.at(5.0) ? 0.1 : 0.316228;
    a.left[i] = a.right[i] = static_cast<float>(amplitude * std::sin(two_pi * 997.0 * i / rate));
  }
  const Loudness_track track(a);
  EXPECT_NEAR(track.lufs(1, 4), -20.0, 0.1);
  EXPECT_NEAR(track.lufs(6, 9), -10.0, 0.1);
  // Loud from 5 - 1.5 + 0.24 * 3 s (the quarter) to the end at 10 s.
  EXPECT_NEAR(seconds_at_or_above(track, 0, 10, -15.0), 10.0 - 4.22, 0.15);
  EXPECT_NEAR(seconds_at_or_above(track, 6, 9, -10.5), 3.0, 0.05);
  EXPECT_EQ(seconds_at_or_above(track, 0, 4, -15.0), 0.0);
}

// Bars of hits in the slots of a bar: the same hits again (or a decibel or two softer) are the
// same bar, a hit more or one 6 dB softer make a new one, a silent bar belongs to none.
TEST(GroupBars, TellsDrumBarsApart) {
  constexpr double bar = 1.0;
  constexpr int slots = 16;
  struct Hit {
    int slot;
    double gain;
  };
  const std::vector<std::vector<Hit>> bars = {
      {{0, 1}, {4, 0.5}, {8, 1}, {12, 0.5}},
      {{0, 1}, {4, 0.5}, {8, 1}, {12, 0.5}},
      {{0, 1}, {4, 0.5}, {8, 1}, {12, 0.5}, {14, 0.3}},
      {{0, 0.8}, {4, 0.4}, {8, 0.8}, {12, 0.4}},
      {{0, 1}, {4, 0.25}, {8, 1}, {12, 0.5}},
      {},
  };
  Audio a = silence(bar * bars.size());
  for (size_t b = 0; b < bars.size(); ++b) {
    for (const Hit& h : bars[b]) {
      const size_t at = a.at(b * bar + h.slot * bar / slots);
      for (size_t n = 0; n < 1500; ++n) {
        a.left[at + n] = a.right[at + n] =
            static_cast<float>(0.5 * h.gain * std::exp(-static_cast<double>(n) / 300.0) *
                               std::sin(two_pi * 3000.0 * n / rate));
      }
    }
  }
  const std::vector<double> levels = slot_levels(a, bar, static_cast<int>(bars.size()), slots);
  ASSERT_EQ(levels.size(), bars.size() * slots);
  EXPECT_GT(levels[4], levels[5] + 20) << "a hit's slot against an empty one";
  const Bar_groups g = group_bars({levels}, static_cast<int>(bars.size()), slots, 3.0, -60.0);
  EXPECT_EQ(g.group, (std::vector<int>{0, 0, 1, 0, 2, -1}));
  EXPECT_EQ(g.distinct, 3);
  EXPECT_EQ(g.bars_with_sound, 5);
  EXPECT_EQ(g.most_used, 3);
  EXPECT_EQ(g.most_used_first, 0);
}

}  // namespace
