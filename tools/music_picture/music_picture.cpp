// music_picture: draws a decoded MP3 as a PNG for inspection. Three panels share the time axis:
// a spectrogram (log frequency, 30 Hz to 18 kHz, level in dB as colour), the peak waveform
// (left channel up, right down) and the short-term loudness (3 s, LUFS, -14 marked). Vertical
// lines mark the scene boundaries of the timeline, small ticks every pattern (960/139 s).
//
//   music_picture IN.mp3 OUT.png [--from SECONDS] [--to SECONDS] [--width PIXELS]
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "analysis.h"
#include "dsp.h"
#include "host/timeline.h"
#include "loudness.h"
#include "png_write.h"

namespace {

constexpr int spectrum_height = 420;
constexpr int wave_height = 120;
constexpr int loudness_height = 200;
constexpr int gap = 6;
constexpr double low_hz = 30.0, high_hz = 18000.0;
constexpr double top_lufs = -4.0, bottom_lufs = -44.0;

// Black, blue, purple, red, orange, yellow, white for 0..1.
void heat(double v, unsigned char* px) {
  constexpr double stops[7][3] = {{0, 0, 0},      {10, 20, 110},  {110, 20, 150}, {210, 30, 40},
                                  {250, 140, 20}, {255, 230, 80}, {255, 255, 255}};
  v = std::clamp(v, 0.0, 1.0) * 6.0;
  const int i = std::min(5, static_cast<int>(v));
  const double f = v - i;
  for (int c = 0; c < 3; ++c) {
    px[c] = static_cast<unsigned char>(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f);
  }
}

struct Image {
  int width, height;
  std::vector<unsigned char> rgb;
  unsigned char* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  void blend(int x, int y, int r, int g, int b, double a) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    unsigned char* p = at(x, y);
    p[0] = static_cast<unsigned char>(p[0] * (1 - a) + r * a);
    p[1] = static_cast<unsigned char>(p[1] * (1 - a) + g * a);
    p[2] = static_cast<unsigned char>(p[2] * (1 - a) + b * a);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: music_picture IN.mp3 OUT.png [--from S] [--to S] [--width W]\n");
    return 2;
  }
  double from = 0, to = -1;
  int width = 1800;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--from")) from = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--to")) to = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
  }
  const Audio audio = decode_mp3(argv[1]);
  if (!audio.ok) {
    std::fprintf(stderr, "music_picture: cannot decode %s\n", argv[1]);
    return 1;
  }
  const double rate = static_cast<double>(audio.rate);
  const size_t count = audio.left.size();
  if (to <= from) to = count / rate;
  const double seconds_per_px = (to - from) / width;
  const int height = spectrum_height + gap + wave_height + gap + loudness_height;
  Image img{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height * 3, 16)};

  // Spectrogram: one Hann-windowed FFT per column, each row the loudest bin of its band.
  const size_t n = seconds_per_px < 0.02 ? 1024 : 4096;
  std::vector<std::complex<double>> buf(n);
  for (int x = 0; x < width; ++x) {
    const double centre = from + (x + 0.5) * seconds_per_px;
    const long c = static_cast<long>(centre * rate);
    for (size_t k = 0; k < n; ++k) {
      const long i = c - static_cast<long>(n / 2) + static_cast<long>(k);
      const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / n);
      const double s =
          (i >= 0 && static_cast<size_t>(i) < count) ? 0.5 * (audio.left[i] + audio.right[i]) : 0;
      buf[k] = s * w;
    }
    fft(buf);
    for (int y = 0; y < spectrum_height; ++y) {
      const double f_hi =
          low_hz * std::pow(high_hz / low_hz, 1.0 - static_cast<double>(y) / spectrum_height);
      const double f_lo =
          low_hz * std::pow(high_hz / low_hz, 1.0 - static_cast<double>(y + 1) / spectrum_height);
      size_t b0 = static_cast<size_t>(f_lo * n / rate), b1 = static_cast<size_t>(f_hi * n / rate);
      b1 = std::max(b1, b0);
      double m = 0;
      for (size_t b = b0; b <= b1 && b < n / 2; ++b) m = std::max(m, std::abs(buf[b]));
      const double db = 20 * std::log10(std::max(m / (n / 4.0), 1e-9));
      heat(std::pow(std::clamp((db + 100.0) / 95.0, 0.0, 1.0), 1.6), img.at(x, y));
    }
  }

  // Waveform: peak per column, left above the centre line, right below.
  const int wave_top = spectrum_height + gap;
  for (int x = 0; x < width; ++x) {
    const size_t a = static_cast<size_t>(std::max(0.0, (from + x * seconds_per_px) * rate));
    const size_t b = std::min(count, static_cast<size_t>((from + (x + 1) * seconds_per_px) * rate));
    float pl = 0, pr = 0;
    for (size_t i = a; i < b; ++i) {
      pl = std::max(pl, std::fabs(audio.left[i]));
      pr = std::max(pr, std::fabs(audio.right[i]));
    }
    const int half = wave_height / 2;
    for (int y = 0; y < static_cast<int>(pl * half); ++y)
      img.blend(x, wave_top + half - 1 - y, 90, 200, 255, 1);
    for (int y = 0; y < static_cast<int>(pr * half); ++y)
      img.blend(x, wave_top + half + y, 90, 255, 170, 1);
    if (std::max(pl, pr) >= 0.891f) img.blend(x, wave_top, 255, 0, 0, 1);  // above -1 dBFS
  }

  // Short-term loudness, with grid lines every 10 LU and the -14 LUFS target.
  const int loud_top = wave_top + wave_height + gap;
  auto lufs_y = [&](double l) {
    return loud_top +
           static_cast<int>((top_lufs - l) / (top_lufs - bottom_lufs) * (loudness_height - 1));
  };
  for (double l : {-14.0, -24.0, -34.0}) {
    for (int x = 0; x < width; ++x)
      img.blend(x, lufs_y(l), 255, 255, 255, l == -14.0 ? 0.45 : 0.15);
  }
  const size_t hop = static_cast<size_t>(rate / 100);
  const std::vector<double> st = short_term_loudness(audio.left.data(), audio.right.data(), count,
                                                     static_cast<int>(rate), hop);
  int last_y = -1;
  for (int x = 0; x < width; ++x) {
    // Value centred on the column: the 3 s window ending 1.5 s after it.
    const double t = from + (x + 0.5) * seconds_per_px + 1.5;
    const size_t i = std::min(st.size() - 1, static_cast<size_t>(t * rate / hop));
    const double l = std::clamp(st[i], bottom_lufs, top_lufs);
    const int y = lufs_y(l);
    const int y0 = last_y < 0 ? y : last_y;
    for (int yy = std::min(y, y0); yy <= std::max(y, y0); ++yy) img.blend(x, yy, 255, 220, 60, 1);
    last_y = y;
  }

  // Scene boundaries and pattern ticks.
  auto time_x = [&](double seconds) { return static_cast<int>((seconds - from) / seconds_per_px); };
  for (const TimelineRow& row : timeline_rows()) {
    const int x = time_x(row.upper * seconds_per_pattern);
    for (int y = 0; y < height; ++y) img.blend(x, y, 255, 255, 255, 0.6);
  }
  for (int p = 0; p <= 55; ++p) {
    const int x = time_x(p * seconds_per_pattern);
    for (int y = 0; y < (p % 4 == 0 ? 14 : 7); ++y) img.blend(x, y, 0, 255, 255, 1);
  }
  if (seconds_per_px < 0.01) {  // zoomed in: mark every beat below the spectrogram
    for (int k = static_cast<int>(from / seconds_per_beat); k <= to / seconds_per_beat; ++k) {
      const int x = time_x(k * seconds_per_beat);
      for (int y = spectrum_height - 10; y < spectrum_height; ++y) img.blend(x, y, 0, 255, 0, 1);
    }
  }
  if (!write_png(argv[2], width, height, img.rgb.data(), false)) {
    std::fprintf(stderr, "music_picture: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("music_picture: %s, %.3f s at %ld Hz -> %s\n", argv[1], count / rate, audio.rate,
              argv[2]);
  return 0;
}
