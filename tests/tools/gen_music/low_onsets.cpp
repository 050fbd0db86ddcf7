#include "low_onsets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::vector<double> low_onsets(const Audio& audio, double rise_db, double floor_db,
                               double separation) {
  // Two cascaded Butterworth low passes at 200 Hz.
  const double w = std::tan(std::numbers::pi * 200.0 / audio.rate);
  const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * w + w * w);
  const double b0 = w * w * norm, a1 = 2.0 * (w * w - 1.0) * norm,
               a2 = (1.0 - std::numbers::sqrt2 * w + w * w) * norm;
  double z[2][2] = {};
  const size_t n = audio.left.size();
  std::vector<float> low(n);
  for (size_t i = 0; i < n; ++i) {
    double x = 0.5 * (audio.left[i] + audio.right[i]);
    for (auto& s : z) {
      const double y = b0 * x + s[0];
      s[0] = 2.0 * b0 * x - a1 * y + s[1];
      s[1] = b0 * x - a2 * y;
      x = y;
    }
    low[i] = static_cast<float>(x);
  }
  // Energy envelope: the squared band smoothed forwards and backwards (no time shift) with a
  // 4 ms time constant, read every 32 samples.
  const double a = 1.0 - std::exp(-1.0 / (0.004 * audio.rate));
  std::vector<double> energy(n);
  double e = 0;
  for (size_t i = 0; i < n; ++i) energy[i] = e += a * (double(low[i]) * low[i] - e);
  e = 0;
  for (size_t i = n; i-- > 0;) energy[i] = e += a * (energy[i] - e);
  constexpr size_t hop = 32, look_back = 16;
  std::vector<double> level;
  for (size_t i = 0; i < n; i += hop) level.push_back(10.0 * std::log10(energy[i] + 1e-12));
  // Rise of each frame over the quietest of the 16 before it; an onset is a rise of at least
  // rise_db that is the largest within `separation` seconds on either side.
  std::vector<double> rise(level.size(), 0.0);
  for (size_t f = 0; f < level.size(); ++f) {
    double before = f < look_back ? -120.0 : level[f - look_back];
    for (size_t k = 1; k <= look_back && k <= f; ++k) before = std::min(before, level[f - k]);
    if (level[f] > floor_db) rise[f] = level[f] - before;
  }
  const size_t reach = static_cast<size_t>(separation * audio.rate / hop);
  std::vector<double> onsets;
  for (size_t f = 0; f < rise.size(); ++f) {
    if (rise[f] < rise_db) continue;
    bool largest = true;
    for (size_t g = f > reach ? f - reach : 0; g <= f + reach && g < rise.size() && largest; ++g) {
      largest = rise[g] < rise[f] || (rise[g] == rise[f] && g >= f);
    }
    if (largest) onsets.push_back(static_cast<double>(f * hop) / audio.rate);
  }
  return onsets;
}
