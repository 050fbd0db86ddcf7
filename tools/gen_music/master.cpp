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

Master_report master(Stereo& mix, double target_lufs, double ceiling_dbtp, bool normalise,
                     Pcm16& pcm) {
  const size_t n = mix.left.size();
  Master_report report{};
  for (std::vector<float>* channel : {&mix.left, &mix.right}) {
    OnePole dc;  // removes DC and sub-audible rumble below about 20 Hz
    dc.tune(20.0);
    for (float& x : *channel) x = dc.high(x);
  }
  report.mix_loudness = integrated_loudness(mix.left.data(), mix.right.data(), n, sample_rate);

  // The limiter watches the larger of both channels' true peaks; peaks scale with the gain, so
  // the envelope is measured once.
  std::vector<float> peak_right;
  std::thread right([&] { peak_right = true_peak_envelope(mix.right.data(), n); });
  std::vector<float> peak = true_peak_envelope(mix.left.data(), n);
  right.join();
  for (size_t i = 0; i < n; ++i) peak[i] = std::max(peak[i], peak_right[i]);

  const float ceiling = db_gain(ceiling_dbtp);
  const size_t attack = sample_rate * 15 / 10000;  // 1.5 ms each side of a peak
  const double release = 0.08 * sample_rate;
  double gain = normalise ? std::pow(10.0, (target_lufs - report.mix_loudness) / 20.0) : 1.0;
  Stereo out{std::vector<float>(n), std::vector<float>(n)};
  std::vector<float> reduction;
  // Limiting lowers the loudness a little; a few rounds of correcting the gain converge.
  for (int round = 0; round < 4; ++round) {
    reduction = limiter_gain(peak, static_cast<float>(gain), ceiling, attack, release);
    for (size_t i = 0; i < n; ++i) {
      const float g = static_cast<float>(gain) * reduction[i];
      out.left[i] = mix.left[i] * g;
      out.right[i] = mix.right[i] * g;
    }
    report.loudness = integrated_loudness(out.left.data(), out.right.data(), n, sample_rate);
    if (!normalise || std::fabs(report.loudness - target_lufs) < 0.02) break;
    gain *= std::pow(10.0, (target_lufs - report.loudness) / 20.0);
  }
  report.gain_db = to_db(gain);
  report.max_reduction_db = -to_db(*std::min_element(reduction.begin(), reduction.end()));
  report.true_peak_db =
      to_db(std::max(true_peak(out.left.data(), n), true_peak(out.right.data(), n)));

  // Triangular dither of one step at 16 bits; exact digital silence stays silent.
  Noise dither(1234567);
  pcm.left.resize(n);
  pcm.right.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const float d = (dither.uniform() - dither.uniform());
    auto quantise = [&](float x) {
      if (x == 0.0f) return int16_t{0};
      const float v = std::round(x * 32767.0f + d);
      return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    };
    pcm.left[i] = quantise(out.left[i]);
    pcm.right[i] = quantise(out.right[i]);
  }
  return report;
}
