/*
 * Reduces RGB frames and per-frame flags to a few numbers about flicker, white runs and colour.
 * For flicker, region_luminance gives one value per region, a LuminanceSwings turns one region's
 * series into change times, and most_flashes scans those times for the densest window. The scan
 * needs ascending times, so luminances have to be added in time order. The run search and the hue
 * counts stand apart from that chain.
 */
#include "hazards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Linear value of each 8-bit sRGB level, times the Rec. 709 weight of each channel.
struct LuminanceTable {
  std::array<double, 256> r, g, b;
  LuminanceTable() {
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      const double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      r[i] = 0.2126 * lin, g[i] = 0.7152 * lin, b[i] = 0.0722 * lin;
    }
  }
};
const LuminanceTable luminance_table;

constexpr int windows_across = flash_grid - flash_window + 1;

}  // namespace

std::array<double, flash_region_count> region_luminance(const unsigned char* rgb, int width,
                                                        int height) {
  // Sums per cell of the 8 x 8 grid; cell edges at k * size / 8.
  std::array<double, flash_grid * flash_grid> cell{};
  std::array<int, flash_grid * flash_grid> cell_pixels{};
  for (int y = 0; y < height; ++y) {
    // Integer division spreads sizes that 8 does not divide: with height 10, rows 0 and 1 fall in
    // cell 0 but only row 2 in cell 1. Hence the pixel counts, which weight the means by pixels
    // rather than by cells.
    const int cy = y * flash_grid / height;
    const unsigned char* row = rgb + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + 3 * x;
      const int c = cy * flash_grid + x * flash_grid / width;
      cell[c] += luminance_table.r[p[0]] + luminance_table.g[p[1]] + luminance_table.b[p[2]];
      ++cell_pixels[c];
    }
  }
  std::array<double, flash_region_count> out{};
  double all = 0;
  int all_pixels = 0;
  for (int c = 0; c < flash_grid * flash_grid; ++c) all += cell[c], all_pixels += cell_pixels[c];
  out[0] = all_pixels ? all / all_pixels : 0;
  for (int wy = 0; wy < windows_across; ++wy)
    for (int wx = 0; wx < windows_across; ++wx) {
      double sum = 0;
      int pixels = 0;
      for (int j = 0; j < flash_window; ++j)
        for (int i = 0; i < flash_window; ++i) {
          const int c = (wy + j) * flash_grid + wx + i;
          sum += cell[c], pixels += cell_pixels[c];
        }
      out[1 + wy * windows_across + wx] = pixels ? sum / pixels : 0;
    }
  return out;
}

const char* region_name(int region) {
  // One buffer per region, so names of different regions can be in use at once; region 8 gives w =
  // 7 and the place (2, 1).
  static char names[flash_region_count][32];
  if (region <= 0 || region >= flash_region_count) return "screen";
  const int w = region - 1;
  std::snprintf(names[region], sizeof names[region], "quarter at (%d, %d)/8", w % windows_across,
                w / windows_across);
  return names[region];
}

void LuminanceSwings::add(double seconds, double luminance) {
  if (!started_) {
    started_ = true;
    low_ = high_ = extreme_ = luminance;
    return;
  }
  // The direction flips even when the darker state is too bright to record: a first rise from 0.85
  // to 0.97 adds no time, yet the next search is for a fall.
  auto change = [&](double from, int to_direction) {
    if (std::min(from, luminance) < flash_darker_below) changes_.push_back(seconds);
    direction_ = to_direction;
    extreme_ = luminance;
  };
  if (direction_ == 0) {
    // Until a first direction is known both extremes are kept, so a slow drift counts too: 0.30,
    // 0.35, 0.41 registers a rise at the third value.
    low_ = std::min(low_, luminance), high_ = std::max(high_, luminance);
    if (luminance - low_ >= flash_change)
      change(low_, +1);
    else if (high_ - luminance >= flash_change)
      change(high_, -1);
  } else if (direction_ > 0) {
    if (luminance > extreme_)
      extreme_ = luminance;
    else if (extreme_ - luminance >= flash_change)
      change(extreme_, -1);
  } else {
    if (luminance < extreme_)
      extreme_ = luminance;
    else if (luminance - extreme_ >= flash_change)
      change(extreme_, +1);
  }
}

FlashPeak most_flashes(const std::vector<double>& change_seconds, double window, double from,
                       double to) {
  FlashPeak best;
  size_t end = 0;
  for (size_t i = 0; i < change_seconds.size(); ++i) {
    const double start = change_seconds[i];
    if (start < from || start >= to) continue;
    // Ascending starts let end move only forward, which keeps the scan linear. Changes at or after
    // `to` still count when a window starting before it reaches them.
    end = std::max(end, i);
    while (end < change_seconds.size() && change_seconds[end] < start + window) ++end;
    const int flashes = int(end - i) / 2;
    if (flashes > best.flashes) best = {flashes, start};
  }
  return best;
}

FrameRun longest_run(const std::vector<bool>& white_out) {
  FrameRun best, current;
  for (size_t i = 0; i < white_out.size(); ++i) {
    if (!white_out[i]) {
      current = {};
      continue;
    }
    if (current.length == 0) current.first = long(i);
    // The strict comparison keeps the earliest of equally long runs.
    if (++current.length > best.length) best = current;
  }
  return best;
}

Hue hue_family(const unsigned char* p) {
  const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
  if (hi < 64) return Hue::count;
  if (hi - lo < 0.2 * hi) return Hue::neutral;
  const double d = hi - lo;
  double h;
  // Adding 6 before fmod wraps negative hues to the top of the circle: (200, 50, 80) gives -0.2,
  // then 5.8, so 348 degrees and fire.
  if (hi == p[0])
    h = 60 * std::fmod((p[1] - p[2]) / d + 6, 6.0);
  else if (hi == p[1])
    h = 60 * ((p[2] - p[0]) / d + 2);
  else
    h = 60 * ((p[0] - p[1]) / d + 4);
  if (h >= 340 || h < 55) return Hue::fire;
  if (h >= 180 && h < 250) return Hue::electric;
  if (h >= 250 && h < 300) return Hue::violet;
  return Hue::off;
}

void PaletteCount::add_frame(const unsigned char* rgb, size_t count) {
  // The extra slot takes the unlit pixels, for which hue_family returns Hue::count; the loop that
  // adds to the totals leaves it out.
  std::array<size_t, size_t(Hue::count) + 1> n{};
  for (size_t i = 0; i < count; ++i) ++n[size_t(hue_family(rgb + 3 * i))];
  for (size_t h = 0; h < size_t(Hue::count); ++h) pixels[h] += double(n[h]);
}

double PaletteCount::lit() const {
  double sum = 0;
  for (double v : pixels) sum += v;
  return sum;
}

double PaletteCount::share(Hue h) const {
  const double all = lit();
  return all > 0 ? pixels[size_t(h)] / all : 0;
}
