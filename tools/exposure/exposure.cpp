// lumatide_exposure: how the demo reads on screen. Runs the program's start-up, then draws the
// timeline at a fixed frame rate (60 by default) into an offscreen context, every frame from 0
// exactly as the program's frame loop does (trails, easing and screen copies depend on the run),
// and prints two Markdown tables:
//   - per row of the timeline, over its measured frames: mean grey level, white share (smallest
//     channel >= 98 %), lit share (grey above 25 %) and near-black share (largest channel <= 5 %),
//     each as median and 90th percentile; the white share also without the frames that lie
//     within 1/32 unit after a flash peak;
//   - every caption, title band and greeting at its peak: the relative luminance of its text
//     pixels and of the pixels around it, and their contrast ratio (for captions also the lowest
//     ratio over the frames it is drawn in);
//   - per row, from every frame: the most general flashes in any one second and where, the
//     fastest flash the row's scene draws on its own beat grid, the longest white-out (frames
//     more than half white), and the lit pixels' shares of the palette's hue families.
//
//   lumatide_exposure [--fps F] [--data DIR] [--from A] [--to B] [--every N] [--window A B]...
//                     [--sheet OUT.jpg]
//
// --from starts the run later (faster, but not the canonical run: state carried from earlier
// scenes is missing); --every measures every Nth frame for the exposure and palette columns (all
// are drawn, and the flash and white-out measures read every one); --window adds a row for
// the frames from A up to B (a stretch of a scene, say before its fade); --sheet writes the frame
// of each row with the largest white share outside the flash windows (the brightest one where
// none is white) as a JPEG contact sheet.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "hazards.h"
#include "host/frame_keep.h"
#include "host/offscreen.h"
#include "host/startup.h"
#include "host/timeline.h"
#include "image.h"
#include "jpeg_write.h"
#include "measures.h"
#include "text.h"
#include "words.h"

namespace {

constexpr int width = screen_width, height = screen_height;
constexpr size_t frame_bytes = size_t(width) * height * 3;
constexpr long max_every = 1000000;

// The flash calls of the scenes, in demo_time: a flash peaks where demo_time + shift is a whole
// multiple of 1 / rate. White flashes, so frames up to 1/32 unit after a peak are set apart.
struct FlashGrid {
  double from, to, shift, rate;
};
constexpr FlashGrid flash_grids[] = {
    {8, 9, 0, 16},       {9, 9.875, 0, 32}, {9.875, 10, 0, 64},  // the riser
    {10, 22, 0.0625, 8},                                         // frame tunnel to exploding mesh
    {20, 20.25, 0, 4},                                           // the impact flash at 20
    {34, 34.25, 0, 4},                                           // the drop at 34
    {40, 52, 0.0625, 8},                                         // frame corridor to zoom glow
};

bool after_flash(double t) {
  for (const FlashGrid& g : flash_grids) {
    if (t < g.from || t >= g.to) continue;
    const double since = std::fmod(t + g.shift + 1000, 1 / g.rate);
    if (since < 1.0 / 32) return true;
  }
  return false;
}

struct RowFrame {
  double t;
  Exposure e;
  bool flash;
};

// The fastest flash the scenes of [from, to) draw on their beat grids, flashes a second.
double fastest_grid_flash(double from, double to) {
  double fastest = 0;
  for (const FlashGrid& g : flash_grids)
    if (g.from < to && g.to > from) fastest = std::max(fastest, g.rate * patterns_per_second);
  return fastest;
}

struct Row {
  std::string name;
  float lower, upper;
  std::vector<RowFrame> frames;
  std::vector<bool> white_out;  // every frame of the row: more than half the pixels white
  std::vector<double> white_out_t;
  PaletteCount palette;
  double worst_score = -1, worst_t = 0;
  Exposure worst{};
  std::vector<unsigned char> worst_rgb;
};

struct WordResult {
  Word word;
  long peak_frame;
  bool measured = false;
  double peak_t = 0;
  WordContrast at_peak{};
  double lowest = 1e9, lowest_t = 0;
};

double frame_time(double from, long k, double fps) {
  return from + k / fps * patterns_per_second;
}

// The frame nearest to `peak` whose time lies inside the word's window.
long nearest_frame(const Word& w, double from, double fps) {
  long k = std::lround((w.peak - from) / patterns_per_second * fps);
  for (long d = 0; d < 100000; ++d)
    for (long c : {k - d, k + d}) {
      const double t = static_cast<float>(frame_time(from, c, fps));
      if (c >= 0 && t > w.from && t < w.to) return c;
    }
  return -1;
}

void usage() {
  fprintf(stderr,
          "usage: lumatide_exposure [--fps F] [--data DIR] [--from A] [--to B] [--every N]\n"
          "         [--window A B]... [--sheet OUT.jpg] [--quiet]\n"
          "  A, B          demo_time in patterns, 0 to 54.5, or seconds with an 's' suffix\n"
          "                (0s to 376.4s); A not above B\n"
          "  --fps F       frames a second, above 0 up to %g, or a fraction like 60000/1001\n"
          "                (default 60)\n"
          "  --every N     measure every Nth frame, 1 to %ld\n",
          max_frame_rate, max_every);
  exit(2);
}

// Says what is wrong with the command line, then the usage; status 2.
[[noreturn]] void refuse(const std::string& message) {
  fprintf(stderr, "lumatide_exposure: %s\n", message.c_str());
  usage();
  exit(2);
}

// The option's value; what is wrong with it refused.
template <class Parse>
auto checked(const std::string& option, Parse parse) {
  std::string why;
  const auto value = parse(&why);
  if (!why.empty()) refuse(option + ": " + why);
  return value;
}

std::string shortest(double value) {
  char text[32];
  snprintf(text, sizeof text, "%g", value);
  return text;
}

// Labelled quarter-size thumbnails of each row's worst frame, four across.
bool write_sheet(const std::string& path, const std::vector<Row>& rows) {
  constexpr int columns = 4, tw = width / 2, th = height / 2, head = 18;
  std::vector<const Row*> shown;
  for (const Row& r : rows)
    if (!r.worst_rgb.empty()) shown.push_back(&r);
  const int lines = int((shown.size() + columns - 1) / columns);
  Image sheet = make_image(columns * tw, lines * (th + head), {0.08f, 0.08f, 0.09f});
  Font font("DejaVuSansMono.ttf");
  for (size_t n = 0; n < shown.size(); ++n) {
    const Row& r = *shown[n];
    const int ox = int(n % columns) * tw, oy = int(n / columns) * (th + head);
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        Rgb sum = {0, 0, 0};
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const unsigned char* p =
                &r.worst_rgb[(size_t(height - 1 - (2 * y + dy)) * width + 2 * x + dx) * 3];
            sum += Rgb{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
          }
        sheet.at(ox + x, oy + head + y) = sum * 0.25f;
      }
    char label[96];
    snprintf(label, sizeof label, "%s %.4f white %.3f", r.name.c_str(), r.worst_t, r.worst.white);
    TextMask m = render_text(font, label, {11});
    for (int j = 0; j < m.coverage.height; ++j)
      for (int i = 0; i < m.coverage.width && ox + 3 + m.ink_left + i < sheet.width; ++i) {
        const int px = ox + 3 + m.ink_left + i, py = oy + 13 + m.ink_top + j;
        if (px >= 0 && py >= 0 && py < sheet.height)
          sheet.at(px, py) = mix(sheet.at(px, py), {1, 0.9f, 0.6f}, m.coverage.at(i, j));
      }
  }
  return write_jpeg(path.c_str(), sheet, 80, false);
}

void print_rows(const std::vector<Row>& rows, double fps, long every) {
  printf(
      "| row | demo | frames | mean med | mean p90 | white med | white p90 | white p90, all "
      "| lit med | lit p90 | black med | black p90 |\n");
  printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Row& r : rows) {
    if (r.frames.empty()) continue;
    std::vector<double> mean, white, white_all, lit, black;
    for (const RowFrame& f : r.frames) {
      mean.push_back(f.e.mean);
      lit.push_back(f.e.lit);
      black.push_back(f.e.black);
      white_all.push_back(f.e.white);
      if (!f.flash) white.push_back(f.e.white);
    }
    printf("| %s | %g-%g | %zu | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n",
           r.name.c_str(), r.lower, r.upper, r.frames.size(), quantile(mean, 0.5),
           quantile(mean, 0.9), quantile(white, 0.5), quantile(white, 0.9),
           quantile(white_all, 0.9), quantile(lit, 0.5), quantile(lit, 0.9), quantile(black, 0.5),
           quantile(black, 0.9));
  }
  printf(
      "\n(%g frames per second, every %ld%s frame measured; \"white p90, all\" counts the "
      "frames within 1/32 unit after a flash peak too)\n\n",
      fps, every, every == 1 ? "st" : "th");
}

void print_hazards(const std::vector<Row>& rows,
                   const std::array<LuminanceSwings, flash_region_count>& swings) {
  printf(
      "| row | demo | flashes in 1 s | from | where | beat-grid flash /s | white-out frames | "
      "from | fire | electric | violet | neutral | off palette |\n");
  printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Row& r : rows) {
    if (r.white_out.empty()) continue;
    FlashPeak peak;
    int where = 0;
    for (int g = 0; g < flash_region_count; ++g) {
      const FlashPeak p = most_flashes(swings[g].changes(), 1.0, r.lower / patterns_per_second,
                                       r.upper / patterns_per_second);
      if (p.flashes > peak.flashes) peak = p, where = g;
    }
    const FrameRun run = longest_run(r.white_out);
    char flash_at[32] = "", run_at[32] = "";
    if (peak.flashes > 0)
      snprintf(flash_at, sizeof flash_at, "%.4f", peak.at * patterns_per_second);
    if (run.length > 0) snprintf(run_at, sizeof run_at, "%.4f", r.white_out_t[run.first]);
    printf("| %s | %g-%g | %d | %s | %s | %.2f | %d | %s | %.3f | %.3f | %.3f | %.3f | %.3f |\n",
           r.name.c_str(), r.lower, r.upper, peak.flashes, flash_at,
           peak.flashes > 0 ? region_name(where) : "", fastest_grid_flash(r.lower, r.upper),
           run.length, run_at, r.palette.share(Hue::fire), r.palette.share(Hue::electric),
           r.palette.share(Hue::violet), r.palette.share(Hue::neutral), r.palette.share(Hue::off));
  }
  printf(
      "\n(a general flash: a pair of opposing changes of at least %.1f in the mean relative "
      "luminance of the screen or of a quarter of it, the darker state below %.1f; white-out: "
      "consecutive frames with more than half the pixels white; palette: shares of the lit "
      "pixels, largest channel at least 25 %%)\n\n",
      flash_change, flash_darker_below);
}

void print_words(const std::vector<WordResult>& words) {
  printf("| word | peak | text | surround | ratio | lowest in window |\n");
  printf("|---|---|---|---|---|---|\n");
  for (const WordResult& w : words) {
    if (!w.measured) continue;
    char lowest[48] = "";
    if (w.word.kind == Word::caption && w.lowest < 1e9)
      snprintf(lowest, sizeof lowest, "%.2f at %.4f", w.lowest, w.lowest_t);
    printf("| %s | %.4f | %.4f | %.4f | %.2f | %s |\n", w.word.name.c_str(), w.peak_t,
           w.at_peak.text, w.at_peak.surround, w.at_peak.ratio, lowest);
  }
  printf(
      "\n(relative luminance of the text pixels and of the ink-free pixels around them; "
      "ratio (lighter + 0.05) / (darker + 0.05))\n");
}

}  // namespace

int main(int argc, char** argv) {
  double fps = 60, from = 0, to = timeline_end;
  long every = 1;
  bool quiet = false;
  std::string data = std::string(LUMATIDE_DEFAULT_RUN_DIR) + "/data", sheet;
  std::vector<Row> rows;
  for (const TimelineRow& row : timeline_rows()) {
    rows.emplace_back();
    rows.back().name = row.name, rows.back().lower = row.lower, rows.back().upper = row.upper;
  }
  // Every value is checked as the renderer checks its own: a wrong one gets the usage and
  // status 2 before any work.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&] {
      if (i + 1 >= argc) refuse(arg + ": a value is missing");
      return argv[++i];
    };
    if (arg == "--fps") {
      const char* text = next();
      fps = checked(arg, [&](std::string* why) { return frame_rate_argument(text, why); });
    } else if (arg == "--data") {
      data = next();
    } else if (arg == "--from" || arg == "--to") {
      const char* text = next();
      (arg == "--from" ? from : to) =
          checked(arg, [&](std::string* why) { return time_argument(text, why); });
    } else if (arg == "--every") {
      const char* text = next();
      every = checked(
          arg, [&](std::string* why) { return whole_number_argument(text, 1, max_every, why); });
    } else if (arg == "--window") {
      double bounds[2];
      for (double& bound : bounds) {
        const char* text = next();
        bound = checked(arg, [&](std::string* why) { return time_argument(text, why); });
      }
      if (bounds[0] > bounds[1])
        refuse("--window: the stretch starts after its end (" + shortest(bounds[0]) + " > " +
               shortest(bounds[1]) + ")");
      rows.emplace_back();
      rows.back().lower = static_cast<float>(bounds[0]);
      rows.back().upper = static_cast<float>(bounds[1]);
      char name[48];
      snprintf(name, sizeof name, "stretch %g-%g", rows.back().lower, rows.back().upper);
      rows.back().name = name;
    } else if (arg == "--sheet") {
      sheet = next();
      if (sheet.empty()) refuse("--sheet: an empty file name");
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      refuse("unknown argument '" + arg + "'");
    }
  }
  if (from > to)
    refuse("the range starts after its end (" + shortest(from) + " > " + shortest(to) + ")");
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  if (data[0] != '/') data = std::string(cwd) + "/" + data;
  if (!sheet.empty() && sheet[0] != '/') sheet = std::string(cwd) + "/" + sheet;
  struct stat data_info;
  const int data_error = stat(data.c_str(), &data_info) != 0      ? errno
                         : !S_ISDIR(data_info.st_mode)            ? ENOTDIR
                         : access(data.c_str(), R_OK | X_OK) != 0 ? errno
                                                                  : 0;
  if (data_error != 0) refuse("--data: " + data + ": " + strerror(data_error));
  if (!sheet.empty()) {
    // The sheet is written after the whole run: its folder is checked before it.
    const size_t slash = sheet.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : sheet.substr(0, slash);
    struct stat folder_info;
    const int sheet_error = stat(folder.c_str(), &folder_info) != 0    ? errno
                            : !S_ISDIR(folder_info.st_mode)            ? ENOTDIR
                            : access(folder.c_str(), W_OK | X_OK) != 0 ? errno
                                                                       : 0;
    if (sheet_error != 0) refuse("--sheet: " + folder + ": " + strerror(sheet_error));
  }
  if (!load_word_atlases(data)) {
    fprintf(stderr, "lumatide_exposure: cannot read the caption, title or greeting atlases\n");
    return 1;
  }

  if (!offscreen_open(width, height)) return 1;
  if (chdir(data.c_str()) != 0) fprintf(stderr, "cannot enter %s\n", data.c_str());
  set_default_projection(width, height);
  build_assets();

  std::vector<WordResult> words;
  for (const Word& w : words_on_screen()) words.push_back({w, nearest_frame(w, from, fps)});
  std::vector<Word> all_words;
  for (const WordResult& w : words) all_words.push_back(w.word);

  std::array<LuminanceSwings, flash_region_count> swings;
  std::vector<unsigned char> rgb(frame_bytes);
  const long last =
      std::lround((std::min<double>(to, timeline_end) - from) / patterns_per_second * fps);
  for (long k = 0; k <= last; ++k) {
    const double t = frame_time(from, k, fps);
    const float ft = static_cast<float>(t);
    if (!draw_frame(ft)) break;
    const bool measure_row = k % every == 0;
    bool read = false;
    auto read_frame = [&] {
      if (!read) offscreen_read_rgb(rgb.data());
      read = true;
    };
    read_frame();
    const std::array<double, flash_region_count> luminance =
        region_luminance(rgb.data(), width, height);
    for (int g = 0; g < flash_region_count; ++g)
      swings[g].add(ft / patterns_per_second, luminance[g]);
    const Exposure whole = measure_exposure(rgb.data(), size_t(width) * height);
    for (Row& r : rows) {
      if (ft < r.lower || ft >= r.upper) continue;
      r.white_out.push_back(whole.white > 0.5);
      r.white_out_t.push_back(ft);
    }
    if (measure_row) {
      for (Row& r : rows) {
        if (ft < r.lower || ft >= r.upper) continue;
        read_frame();
        const Exposure e = whole;
        r.palette.add_frame(rgb.data(), size_t(width) * height);
        const bool flash = after_flash(ft);
        r.frames.push_back({ft, e, flash});
        const double score = flash ? -1 : e.white + 1e-3 * e.mean;
        if (!sheet.empty() && score > r.worst_score) {
          r.worst_score = score, r.worst_t = ft, r.worst = e;
          r.worst_rgb = rgb;
        }
      }
    }
    for (size_t n = 0; n < words.size(); ++n) {
      WordResult& w = words[n];
      const bool peak = k == w.peak_frame;
      const bool in_window =
          w.word.kind == Word::caption && ft > w.word.from && ft < w.word.to && measure_row;
      if (!peak && !in_window) continue;
      read_frame();
      const WordContrast c = word_contrast(word_pixels(all_words[n], ft, all_words), rgb.data());
      if (peak) w.measured = true, w.peak_t = ft, w.at_peak = c;
      if (in_window && c.ratio > 0 && c.ratio < w.lowest) w.lowest = c.ratio, w.lowest_t = ft;
    }
    if (previous_frame_read_after(ft)) {
      keep_frame();
      restore_frame();
    }
    if (!quiet && k % 1000 == 0) fprintf(stderr, "frame %ld of %ld, demo_time %.3f\n", k, last, t);
  }

  if (from > 0) printf("(run started at %g, not the canonical run from 0)\n\n", from);
  print_rows(rows, fps, every);
  print_hazards(rows, swings);
  print_words(words);
  if (!sheet.empty() && !write_sheet(sheet, rows)) {
    fprintf(stderr, "lumatide_exposure: cannot write %s\n", sheet.c_str());
    return 1;
  }
  return 0;
}
