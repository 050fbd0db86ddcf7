// What a run of frames does to a viewer beyond single-frame exposure: general flashes (the
// photosensitivity measure of broadcast and web guidelines), white-outs, and how the lit
// pixels' hues sit against the demo's palette. Pixels are 8-bit sRGB, packed RGB.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

// A general flash is a pair of opposing changes of at least `flash_change` in the mean relative
// luminance of an area of at least a quarter of the screen, the darker state below
// `flash_darker_below`. The areas looked at are the whole screen and every 4 x 4 window of an
// 8 x 8 grid of cells, each exactly a quarter of the screen: 26 regions.
constexpr double flash_change = 0.1, flash_darker_below = 0.8;
constexpr int flash_grid = 8, flash_window = 4;
constexpr int flash_region_count =
    1 + (flash_grid - flash_window + 1) * (flash_grid - flash_window + 1);

// Mean relative luminance (0..1) of each region of a frame: region 0 is the whole screen,
// region 1 + wy * 5 + wx the window whose top-left cell is (wx, wy). Rows may run either way.
std::array<double, flash_region_count> region_luminance(const unsigned char* rgb, int width,
                                                        int height);

// A region's named place, for the report: "screen" or "quarter at (x, y)" in cells of 1/8.
const char* region_name(int region);

// Follows one region's luminance frame by frame and records each change of at least
// flash_change from the last extreme in the other direction (a rise after a trough, a fall
// after a peak), when the darker of the two states is below flash_darker_below.
class LuminanceSwings {
 public:
  void add(double seconds, double luminance);
  const std::vector<double>& changes() const { return changes_; }  // seconds of each change

 private:
  int direction_ = 0;  // +1 after a counted or uncounted rise, -1 after a fall, 0 at first
  double low_ = 0, high_ = 0, extreme_ = 0;
  bool started_ = false;
  std::vector<double> changes_;
};

// The most flashes (pairs of changes: floor(changes / 2)) in any window of `window` seconds
// that starts at a change time in [from, to), and where that window starts.
struct FlashPeak {
  int flashes = 0;
  double at = 0;
};
FlashPeak most_flashes(const std::vector<double>& change_seconds, double window, double from,
                       double to);

// The longest run of consecutive true values of `white_out` (one per frame in order), its
// length and its first index; {0, -1} when there is none.
struct FrameRun {
  int length = 0;
  long first = -1;
};
FrameRun longest_run(const std::vector<bool>& white_out);

// The demo's palette as hue families of the lit pixels (largest channel at least 25 %): fire
// (red, copper, amber: hue 340-55 degrees), electric (cyan to deep blue: 180-250), violet (the
// night between them: 250-300) and neutral (saturation below 0.2: white light, silver, smoke).
// Everything else (yellow-green, green, teal-green, magenta-pink) is off the palette.
enum class Hue { fire, electric, violet, neutral, off, count };
// The family of one pixel, or Hue::count when it is not lit.
Hue hue_family(const unsigned char* p);
// Lit pixels of a frame by family; counts add up over frames.
struct PaletteCount {
  std::array<double, size_t(Hue::count)> pixels{};
  void add_frame(const unsigned char* rgb, size_t count);
  double lit() const;
  double share(Hue h) const;  // of the lit pixels, 0 when none is lit
};
