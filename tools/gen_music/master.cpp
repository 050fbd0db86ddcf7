#include "master.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "dsp.h"
#include "loudness.h"

namespace {

double to_db(double linear) {
  return 20.0 * std::log10(std::max(linear, 1e-12));
}

}  // namespace

void remove_dc(Stereo& mix) {
  for (std::vector<float>* channel : {&mix.left, &mix.right}) {
    OnePole dc;  // removes DC and sub-audible rumble below about 20 Hz
    dc.tune(20.0);
    for (float& x : *channel) x = dc.high(x);
  }
}

// The clipper ahead of the limiter: transparent up to `knee`, then rounding towards `top`, so the
// few highest peaks (a kick under a clap and a full chord) lose a decibel or two without the
// limiter pulling the whole mix down around them.
float clip(float x, float knee, float top) {
  const float a = std::fabs(x);
  if (a <= knee) return x;
  const float range = top - knee;
  return std::copysign(knee + range * std::tanh((a - knee) / range), x);
}

Master_report master(Stereo& mix, double target_lufs, double ceiling_dbtp, bool normalise,
                     Stereo& applied) {
  const size_t n = mix.left.size();
  Master_report report{};
  remove_dc(mix);
  report.mix_loudness = integrated_loudness(mix.left.data(), mix.right.data(), n, sample_rate);

  const float ceiling = db_gain(ceiling_dbtp);
  const float knee = ceiling * db_gain(-4.0), top = ceiling * db_gain(1.5);
  const size_t attack = sample_rate * 15 / 10000;  // 1.5 ms each side of a peak
  const double release = 0.08 * sample_rate;
  double gain = normalise ? std::pow(10.0, (target_lufs - report.mix_loudness) / 20.0) : 1.0;
  Stereo out{std::vector<float>(n), std::vector<float>(n)};
  auto clip_all = [&] {
    const float g = static_cast<float>(gain);
    for (size_t i = 0; i < n; ++i) {
      out.left[i] = clip(mix.left[i] * g, knee, top);
      out.right[i] = clip(mix.right[i] * g, knee, top);
    }
  };
  // The gain for the target through the clipper alone first (cheap), then with the limiter,
  // which lowers the loudness a little more; a round or two of correcting the gain converge.
  for (int round = 0; normalise && round < 6; ++round) {
    clip_all();
    const double l = integrated_loudness(out.left.data(), out.right.data(), n, sample_rate);
    if (std::fabs(l - target_lufs) < 0.02) break;
    gain *= std::pow(10.0, (target_lufs - l) / 20.0);
  }
  std::vector<float> reduction;
  for (int round = 0; round < 3; ++round) {
    clip_all();
    // The limiter watches the larger of both channels' true peaks.
    std::vector<float> peak_right;
    std::thread right([&] { peak_right = true_peak_envelope(out.right.data(), n); });
    std::vector<float> peak = true_peak_envelope(out.left.data(), n);
    right.join();
    for (size_t i = 0; i < n; ++i) peak[i] = std::max(peak[i], peak_right[i]);
    reduction = limiter_gain(peak, 1.0f, ceiling, attack, release);
    for (size_t i = 0; i < n; ++i) {
      out.left[i] *= reduction[i];
      out.right[i] *= reduction[i];
    }
    report.loudness = integrated_loudness(out.left.data(), out.right.data(), n, sample_rate);
    if (!normalise || std::fabs(report.loudness - target_lufs) < 0.03 || round == 2) break;
    gain *= std::pow(10.0, (target_lufs - report.loudness) / 20.0);
  }
  report.gain_db = to_db(gain);
  // What the master did to each sample of each side, for scaling parts rendered alone.
  applied.left.resize(n);
  applied.right.resize(n);
  for (size_t i = 0; i < n; ++i) {
    auto ratio = [&](float before, float after) {
      return std::fabs(before) > 1e-9f ? after / before : static_cast<float>(gain) * reduction[i];
    };
    applied.left[i] = ratio(mix.left[i], out.left[i]);
    applied.right[i] = ratio(mix.right[i], out.right[i]);
  }
  report.max_reduction_db = -to_db(*std::min_element(reduction.begin(), reduction.end()));
  report.true_peak_db =
      to_db(std::max(true_peak(out.left.data(), n), true_peak(out.right.data(), n)));

  mix = std::move(out);
  return report;
}

Pcm16 to_pcm16(const Stereo& mix) {
  const size_t n = mix.left.size();
  Pcm16 pcm;
  Noise dither(1234567);  // triangular dither of one step at 16 bits
  pcm.left.resize(n);
  pcm.right.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const float d = (dither.uniform() - dither.uniform());
    auto quantise = [&](float x) {
      if (x == 0.0f) return int16_t{0};
      const float v = std::round(x * 32767.0f + d);
      return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    };
    pcm.left[i] = quantise(mix.left[i]);
    pcm.right[i] = quantise(mix.right[i]);
  }
  return pcm;
}

double hold_decoded_peaks(const Stereo& decoded, float ceiling, Stereo& mix, Stereo& gain) {
  const size_t n = mix.left.size();
  std::vector<float> peak_right;
  std::thread right([&] { peak_right = true_peak_envelope(decoded.right.data(), n); });
  std::vector<float> peak = true_peak_envelope(decoded.left.data(), n);
  right.join();
  for (size_t i = 0; i < n; ++i) peak[i] = std::max(peak[i], peak_right[i]);
  const std::vector<float> hold =
      limiter_gain(peak, 1.0f, ceiling, sample_rate * 15 / 10000, 0.08 * sample_rate);
  float deepest = 1.0f;
  for (size_t i = 0; i < n; ++i) {
    mix.left[i] *= hold[i];
    mix.right[i] *= hold[i];
    gain.left[i] *= hold[i];
    gain.right[i] *= hold[i];
    deepest = std::min(deepest, hold[i]);
  }
  return -to_db(deepest);
}
