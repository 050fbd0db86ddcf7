#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numbers>

namespace {

// Second-order filter with coefficients already divided by a0. z1 and z2 carry history between
// samples, so each channel needs its own instance, fed in time order.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;
  double run(double x) {
    const double y = b0 * x + z1;
    // z1 must be updated before z2, because it needs the z2 left by the previous sample.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The two K-weighting stages, derived for any sample rate from their analogue prototypes
// (at 48 kHz they reproduce the coefficients tabulated in BS.1770).
void k_weighting(int rate, Biquad& shelf, Biquad& high_pass) {
  const double pi = std::numbers::pi;
  {
    const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    // The tangent makes up for the frequency warping of the bilinear transform; f0 has to stay
    // below half the sample rate.
    const double k = std::tan(pi * f0 / rate);
    const double vh = std::pow(10.0, gain_db / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    // Assigning the whole aggregate also resets z1 and z2 to zero.
    shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
             (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  }
  {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator 1, -2, 1 sums to zero, so a constant offset adds no energy once the filter has
    // settled.
    high_pass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  }
}

// Sum over both channels of the K-weighted squares, accumulated per `hop` samples.
std::vector<double> weighted_energy(const float* left, const float* right, size_t count, int rate,
                                    size_t hop) {
  // Rounds up, so a last partial hop gets its own entry: 10000 samples with a hop of 4800 give 3
  // sums, the last over 400 samples. `hop` must not be zero.
  std::vector<double> sums((count + hop - 1) / hop, 0.0);
  for (const float* x : {left, right}) {
    // Fresh filters per channel keep the left channel's tail out of the start of the right.
    Biquad shelf{}, high_pass{};
    k_weighting(rate, shelf, high_pass);
    for (size_t i = 0; i < count; ++i) {
      const double y = high_pass.run(shelf.run(x[i]));
      sums[i / hop] += y * y;
    }
  }
  return sums;
}

// Expects the channels' mean squares added, not averaged: 1.0 gives -0.691 and 0.1 gives -10.691.
// Zero becomes -inf, which fails every finite gate.
double energy_lufs(double mean_square) {
  if (mean_square <= 0) return -std::numeric_limits<double>::infinity();
  return -0.691 + 10.0 * std::log10(mean_square);
}

}  // namespace

std::vector<float> k_weighted(const float* x, size_t count, int rate) {
  Biquad shelf{}, high_pass{};
  k_weighting(rate, shelf, high_pass);
  std::vector<float> y(count);
  for (size_t i = 0; i < count; ++i) y[i] = static_cast<float>(high_pass.run(shelf.run(x[i])));
  return y;
}

double integrated_loudness(const float* left, const float* right, size_t count, int rate) {
  const size_t hop = static_cast<size_t>(rate) / 10;  // 100 ms: a quarter block
  const std::vector<double> quarter = weighted_energy(left, right, count, rate, hop);
  std::vector<double> blocks;
  // Only whole quarters form blocks. One second at 48 kHz has 10 quarters and so 7 overlapping
  // blocks; a signal under 400 ms has none and ends as -inf.
  for (size_t q = 0; q + 4 <= count / hop; ++q) {
    blocks.push_back((quarter[q] + quarter[q + 1] + quarter[q + 2] + quarter[q + 3]) / (4.0 * hop));
  }
  // Averages energies rather than LUFS values, and returns 0 when no block passes.
  auto gated_mean = [&](double threshold_lufs) {
    double sum = 0;
    size_t n = 0;
    for (double z : blocks) {
      if (energy_lufs(z) > threshold_lufs) {
        sum += z;
        ++n;
      }
    }
    return n ? sum / n : 0.0;
  };
  const double ungated = gated_mean(-70.0);
  if (ungated <= 0) return -std::numeric_limits<double>::infinity();
  // An ungated mean of -14 LUFS puts this gate at -24. The loudest block is never below the mean,
  // so at least one passes.
  return energy_lufs(gated_mean(energy_lufs(ungated) - 10.0));
}

std::vector<double> short_term_loudness(const float* left, const float* right, size_t count,
                                        int rate, size_t hop) {
  const std::vector<double> parts = weighted_energy(left, right, count, rate, hop);
  // At 48 kHz with a hop of 4800 the window is 30 hops; a hop longer than 3 s still gets a window
  // of one.
  const size_t window = std::max<size_t>(1, 3 * static_cast<size_t>(rate) / hop);
  std::vector<double> result(parts.size());
  double running = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    running += parts[i];
    if (i >= window) running -= parts[i - window];
    // Until the window has filled, the mean is taken over the hops seen so far.
    const size_t n = std::min(i + 1, window);
    // Repeated adding and subtracting can leave a tiny negative remainder where the signal is
    // silent, hence the clamp.
    result[i] = energy_lufs(std::max(0.0, running) / static_cast<double>(n * hop));
  }
  return result;
}

namespace {

// Interpolation filter for 4x oversampling: a Kaiser-windowed sinc, 12 taps per phase.
constexpr int taps_per_phase = 12;

// Row p - 1 holds the taps for the point p/4 of the way to the next sample; the sample itself
// needs no row.
struct Interpolator {
  float coeff[3][taps_per_phase];
  Interpolator() {
    const double beta = 7.0;
    // Power series of the modified Bessel function I0; each term is the previous one times (x /
    // 2k) squared.
    auto bessel_i0 = [](double x) {
      double sum = 1, term = 1;
      for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
      }
      return sum;
    };
    for (int p = 1; p <= 3; ++p) {
      const double frac = p / 4.0;
      for (int j = 0; j < taps_per_phase; ++j) {
        // Tap j weights x[n + j - 5]; the phase sits `frac` past x[n].
        const double d = (j - (taps_per_phase / 2 - 1)) - frac;
        // d is never a whole number, since frac is 0.25, 0.5 or 0.75, so this cannot divide by
        // zero.
        const double sinc = std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
        const double r = d / (taps_per_phase / 2.0);
        const double window =
            r * r < 1 ? bessel_i0(beta * std::sqrt(1 - r * r)) / bessel_i0(beta) : 0;
        coeff[p - 1][j] = static_cast<float>(sinc * window);
      }
    }
  }
};

}  // namespace

std::vector<float> true_peak_envelope(const float* x, size_t count) {
  // Built on the first call; C++ guarantees that concurrent first calls construct it only once.
  static const Interpolator interp;
  std::vector<float> peak(count);
  constexpr int before = taps_per_phase / 2 - 1;
  for (size_t n = 0; n < count; ++n) {
    float m = std::fabs(x[n]);
    // The filter reads 5 samples back and 6 ahead, so the first 5 and last 6 entries hold just
    // |x[n]|.
    if (n >= static_cast<size_t>(before) && n + taps_per_phase - before <= count) {
      const float* base = x + n - before;
      for (const auto& phase : interp.coeff) {
        float acc = 0;
        for (int j = 0; j < taps_per_phase; ++j) acc += phase[j] * base[j];
        m = std::max(m, std::fabs(acc));
      }
    }
    peak[n] = m;
  }
  return peak;
}

float true_peak(const float* x, size_t count) {
  const std::vector<float> envelope = true_peak_envelope(x, count);
  float m = 0;
  for (float v : envelope) m = std::max(m, v);
  return m;
}

std::vector<float> limiter_gain(const std::vector<float>& peak, float input_gain, float ceiling,
                                size_t attack, double release) {
  const size_t n = peak.size();
  std::vector<float> need(n);
  for (size_t i = 0; i < n; ++i) {
    const float p = peak[i] * input_gain;
    need[i] = p > ceiling ? ceiling / p : 1.0f;
  }
  // Hold each reduction over the `attack` samples before and after its peak (sliding minimum).
  std::vector<float> held(n);
  std::deque<size_t> window;
  for (size_t i = 0; i < n + attack; ++i) {
    if (i < n) {
      while (!window.empty() && need[window.back()] >= need[i]) window.pop_back();
      window.push_back(i);
    }
    while (!window.empty() && window.front() + 2 * attack < i) window.pop_front();
    if (i >= attack) held[i - attack] = need[window.front()];
  }
  // Release: recover towards unity no faster than the time constant.
  const float rel = static_cast<float>(1.0 - std::exp(-1.0 / release));
  float g = 1.0f;
  for (size_t i = 0; i < n; ++i) {
    g = std::min(held[i], g + (1.0f - g) * rel);
    held[i] = g;
  }
  // A centred moving average over 2 * attack + 1 samples smooths the steps; every value in the
  // window around a peak is at most its need, so the average is too. Beyond the buffer's ends the
  // gain continues at its first and last values (a peak in the first samples is held too).
  std::vector<float> gain(n);
  if (n == 0) return gain;
  auto at = [&](int64_t i) {
    return static_cast<double>(
        held[static_cast<size_t>(std::clamp<int64_t>(i, 0, static_cast<int64_t>(n) - 1))]);
  };
  const int64_t reach = static_cast<int64_t>(attack);
  double sum = 0;
  for (int64_t k = -reach; k <= reach; ++k) sum += at(k);
  for (size_t c = 0; c < n; ++c) {
    gain[c] = static_cast<float>(sum / static_cast<double>(2 * reach + 1));
    const int64_t i = static_cast<int64_t>(c);
    sum += at(i + reach + 1) - at(i - reach);
  }
  return gain;
}
