/*
 * Reduces pixel bytes to frame shares, luminances and contrast ratios, and lists of samples to
 * quantiles, with no state kept between calls.
 */
#include "measures.h"

#include <algorithm>
#include <cmath>

Exposure measure_exposure(const unsigned char* rgb, size_t count) {
  size_t sum = 0, white = 0, lit = 0, black = 0;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = rgb + 3 * i;
    sum += p[0] + p[1] + p[2];
    white += is_white(p);
    lit += is_lit(p);
    black += is_near_black(p);
  }
  if (count == 0) return {0, 0, 0, 0};
  const double n = static_cast<double>(count);
  // The sum covers three channels of up to 255 each, so an all-white frame has mean 1.
  return {sum / (3 * 255.0 * n), white / n, lit / n, black / n};
}

double relative_luminance(const unsigned char* p) {
  auto linear = [](unsigned char c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

double contrast_ratio(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For {1, 2, 4, 8} and q = 0.9, the position is 2.7, so the result lies 0.7 of the way from 4 to
  // 8: 6.8.
  const double at = q * (values.size() - 1);
  const size_t i = static_cast<size_t>(at);
  if (i + 1 >= values.size()) return values.back();
  return values[i] + (values[i + 1] - values[i]) * (at - i);
}
