// Headless renderer: runs the program's start-up, then draws the timeline at a fixed frame rate
// into an offscreen context, so every stateful effect evolves as in the demo at that rate.
//
//   lumatide_render --at T --out frame.png            one frame, with the run-up of its scene
//   lumatide_render --sheet A B N --out sheet.png     N evenly spaced frames of a continuous run
//   lumatide_render --frames A B --out DIR            every frame from A to B as DIR/NNNNNN.png
// Options: --fps F (default 60, fractions such as 60000/1001 accepted), --data DIR.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/offscreen.h"
#include "host/startup.h"
#include "host/timeline.h"
#include "png_write.h"

namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr double patterns_per_second = 139.0 / 960.0;

// Where a run-up for a frame at demo_time t starts: the start of its scene; the greetings'
// trails carry on under the glow tumble, so 22 to 36 is one run.
double run_up_start(double t) {
  constexpr double starts[] = {0,  8,  10, 11.5, 14,   16, 18, 20, 22,
                               36, 38, 40, 42,   43.5, 48, 50, 52};
  double start = 0;
  for (double s : starts)
    if (t >= s) start = s;
  return start;
}

double parse_fps(const char* text) {
  const char* slash = strchr(text, '/');
  if (slash) return atof(text) / atof(slash + 1);
  return atof(text);
}

void usage() {
  fprintf(stderr,
          "usage: lumatide_render [--fps F] [--data DIR] (--at T | --sheet A B N | --frames A B) "
          "--out PATH\n");
  exit(2);
}

// Draws frames k = 0, 1, ... of a run starting at demo_time `from` until `to`; calls `take`
// with each frame's time after drawing it.
template <typename Take>
void run(double from, double to, double fps, Take take) {
  for (long k = 0;; ++k) {
    const double t = from + k / fps * patterns_per_second;
    if (t > to + 1e-9) break;
    if (!draw_frame(static_cast<float>(t))) break;
    take(k, t);
  }
}

void read_rgb(std::vector<unsigned char>& rgb) {
  rgb.resize(size_t(width) * height * 3);
  offscreen_read_rgb(rgb.data());
}

}  // namespace

int main(int argc, char** argv) {
  double fps = 60;
  std::string data = std::string(LUMATIDE_DEFAULT_RUN_DIR) + "/data";
  std::string out;
  enum { none, at, sheet, frames } mode = none;
  double a = 0, b = 0;
  int count = 8;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&] {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--fps")
      fps = parse_fps(next());
    else if (arg == "--data")
      data = next();
    else if (arg == "--out")
      out = next();
    else if (arg == "--at")
      mode = at, a = atof(next());
    else if (arg == "--sheet")
      mode = sheet, a = atof(next()), b = atof(next()), count = atoi(next());
    else if (arg == "--frames")
      mode = frames, a = atof(next()), b = atof(next());
    else
      usage();
  }
  if (mode == none || out.empty() || !(fps > 0) || count < 1) usage();
  if (!offscreen_open(width, height)) return 1;
  // Output paths are taken relative to where the tool was started.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  if (out[0] != '/') out = std::string(cwd) + "/" + out;
  if (chdir(data.c_str()) != 0) fprintf(stderr, "cannot enter %s\n", data.c_str());
  set_default_projection(width, height);
  build_assets();

  std::vector<unsigned char> rgb;
  if (mode == at) {
    const double from = run_up_start(a);
    double last = from;
    run(from, a, fps, [&](long, double t) { last = t; });
    if (last < a) draw_frame(static_cast<float>(a));
    read_rgb(rgb);
    return write_png(out.c_str(), width, height, rgb.data(), true) ? 0 : 1;
  }
  if (mode == frames) {
    int written = 0;
    run(a, b, fps, [&](long k, double) {
      read_rgb(rgb);
      char name[64];
      snprintf(name, sizeof name, "/%06ld.png", k);
      if (write_png((out + name).c_str(), width, height, rgb.data(), true)) ++written;
    });
    fprintf(stderr, "%d frames\n", written);
    return 0;
  }
  // Contact sheet: count frames of one continuous run, 4 across at half size.
  const int columns = 4, thumb_w = width / 2, thumb_h = height / 2;
  const int rows = (count + columns - 1) / columns;
  std::vector<unsigned char> sheet_rgb(size_t(columns) * thumb_w * rows * thumb_h * 3, 0);
  int taken = 0;
  const double step = count > 1 ? (b - a) / (count - 1) : 0;
  run(a, b, fps, [&](long, double t) {
    // Each sheet frame is the first frame within one frame of its time.
    if (taken >= count || t + 1.0 / fps * patterns_per_second <= a + taken * step) return;
    read_rgb(rgb);
    const int cx = taken % columns, cy = taken / columns;
    for (int y = 0; y < thumb_h; ++y)
      for (int x = 0; x < thumb_w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
              sum += rgb[((size_t(height) - 1 - (2 * y + dy)) * width + 2 * x + dx) * 3 + c];
          sheet_rgb[((size_t(cy) * thumb_h + y) * columns * thumb_w + cx * thumb_w + x) * 3 + c] =
              static_cast<unsigned char>(sum / 4);
        }
    fprintf(stderr, "sheet frame %d at %.4f\n", taken, t);
    ++taken;
  });
  return write_png(out.c_str(), columns * thumb_w, rows * thumb_h, sheet_rgb.data(), false) ? 0 : 1;
}
