// Headless renderer: runs the program's start-up, then draws the timeline at a fixed frame rate
// into an offscreen context, so every stateful effect (trails, easing, screen copies, random
// sprites) evolves as in the demo at that rate. Same arguments, same output bytes.
//
//   lumatide_render --at T --out frame.png          one frame, with the run-up of its scene
//   lumatide_render --sheet A B N --out sheet.png   N evenly spaced frames of a continuous run,
//                                                   4 across at half size, with time labels
//   lumatide_render --frames A B --out DIR          every frame from A to B as DIR/NNNNNN.png
//   lumatide_render --video --out demo.mp4          the run from --from to --to (default the
//                                                   whole timeline) with the soundtrack, through
//                                                   ffmpeg
// Times are in patterns (demo_time), or in seconds with an "s" suffix ("12.5s").
// Options: --fps F (default 60; fractions such as 60000/1001 accepted), --data DIR,
//   --from T, --to T, --png-level L (zlib level of frame files, default 1),
//   --threads N (frame encoders), --dry-run (print the frame count and the ffmpeg command only),
//   --quiet (no progress bar), --no-keep (skip the host's keep/restore of the previous frame:
//   the offscreen surface keeps its picture anyway, so this only saves time; the tests check
//   that the frames stay the same).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/frame_keep.h"
#include "host/offscreen.h"
#include "host/startup.h"
#include "host/timeline.h"
#include "label.h"
#include "png_out.h"
#include "png_write.h"

extern char** environ;

namespace {

constexpr int width = 640;
constexpr int height = 480;
bool keep_frames = true;  // run the host's previous-frame guarantee as the program does

// Where a run-up for a frame at demo_time t starts: the start of its row of the timeline; the
// greetings' trails carry on under the glow tumble, so 22 to 36 is one run.
double run_up_start(double t) {
  double start = 0;
  for (const TimelineRow& row : timeline_rows())
    if (t >= row.lower && row.lower != 32.0f && row.lower != 34.0f) start = row.lower;
  return start;
}

void usage() {
  fprintf(stderr,
          "usage: lumatide_render [--fps F] [--data DIR] [--png-level L] [--threads N] [--quiet]\n"
          "         [--no-keep]\n"
          "         (--at T | --sheet A B N | --frames A B | --video [--from A] [--to B] "
          "[--dry-run]) --out PATH\n"
          "  times in patterns, or seconds with an 's' suffix\n");
  exit(2);
}

double parse_fps(const char* text) {
  const char* slash = strchr(text, '/');
  if (slash) return atof(text) / atof(slash + 1);
  return atof(text);
}

double parse_time(const char* text) {
  char* end = nullptr;
  const double value = strtod(text, &end);
  if (end == text) usage();
  if (*end == 's' && end[1] == '\0') return value * patterns_per_second;
  if (*end != '\0') usage();
  return value;
}

// Frame k of a run from `from`, at `fps` frames per second.
double frame_time(double from, long k, double fps) {
  return from + k / fps * patterns_per_second;
}

// How many frames a run from `from` to `to` (inclusive) draws: the last is at or below `to`
// and at or below the end of the timeline.
long frame_count(double from, double to, double fps) {
  const double last = std::min<double>(to, timeline_end);
  if (last < from - 1e-9) return 0;
  long k = static_cast<long>(std::floor((last - from) / patterns_per_second * fps));
  while (frame_time(from, k + 1, fps) <= last + 1e-9) ++k;
  while (k >= 0 && frame_time(from, k, fps) > last + 1e-9) --k;
  return k + 1;
}

// A progress bar on standard error: redrawn in place on a terminal, one line per tenth when
// standard error is a file or pipe.
class Progress {
 public:
  Progress(long total, bool enabled) : total_(total), enabled_(enabled && total >= 120) {
    tty_ = isatty(2);
    start_ = std::chrono::steady_clock::now();
  }
  void update(long done) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (tty_) {
      if (done < total_ && now - last_ < std::chrono::milliseconds(200)) return;
    } else if (done * 10 / total_ == tenth_) {
      return;
    }
    last_ = now;
    tenth_ = done * 10 / total_;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    const double eta = rate > 0 ? (total_ - done) / rate : 0;
    constexpr int bar = 30;
    const int filled = static_cast<int>(bar * done / total_);
    char line[160];
    snprintf(line, sizeof line, "[%.*s%*s] %5.1f%% %ld/%ld frames %6.1f fps eta %d:%02d", filled,
             "==============================", bar - filled, "", 100.0 * done / total_, done,
             total_, rate, int(eta) / 60, int(eta) % 60);
    fprintf(stderr, tty_ ? "\r%s" : "%s\n", line);
    if (tty_ && done == total_) fputc('\n', stderr);
  }

 private:
  long total_;
  bool enabled_, tty_;
  long tenth_ = -1;
  std::chrono::steady_clock::time_point start_, last_;
};

// Draws frames k = 0, 1, ... count - 1 of a run from demo_time `from` exactly as the program's
// frame loop does (frame, keep, swap, restore; the offscreen surface has no swap); calls
// `take(k, t)` with the finished frame still in the colour buffer. Returns the frames drawn.
template <typename Take>
long run(double from, long count, double fps, Progress* progress, Take take) {
  long k = 0;
  for (; k < count; ++k) {
    const double t = frame_time(from, k, fps);
    if (!draw_frame(static_cast<float>(t))) break;
    take(k, t);
    if (keep_frames && previous_frame_read_after(static_cast<float>(t))) {
      keep_frame();
      restore_frame();
    }
    if (progress) progress->update(k + 1);
  }
  return k;
}

void read_rgb(std::vector<unsigned char>& rgb) {
  rgb.resize(size_t(width) * height * 3);
  offscreen_read_rgb(rgb.data());
}

std::string format_seconds(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

// The ffmpeg command that turns raw top-down RGB frames on standard input and the
// soundtrack (from `from` on, `duration` seconds) into `out`.
std::vector<std::string> ffmpeg_command(const std::string& fps_text, double from, double duration,
                                        const std::string& soundtrack, bool with_audio,
                                        const std::string& out) {
  std::vector<std::string> args = {
      "ffmpeg",     "-hide_banner", "-loglevel",
      "error",      "-nostdin",     "-y",
      "-f",         "rawvideo",     "-pix_fmt",
      "rgb24",      "-s",           std::to_string(width) + "x" + std::to_string(height),
      "-framerate", fps_text,       "-i",
      "-"};
  if (with_audio) {
    const double from_seconds = from / patterns_per_second;
    if (from_seconds > 0) args.insert(args.end(), {"-ss", format_seconds(from_seconds)});
    args.insert(args.end(),
                {"-t", format_seconds(duration), "-i", soundtrack, "-map", "0:v:0", "-map", "1:a:0",
                 "-c:a", "aac", "-b:a", "192k", "-flags:a", "+bitexact"});
  }
  // Bit-exact flags keep encoder versions and dates out of the file, so that the same
  // arguments give the same bytes.
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "fast", "-crf", "16", "-pix_fmt",
                           "yuv420p", "-flags:v", "+bitexact", "-fflags", "+bitexact",
                           "-map_metadata", "-1", "-t", format_seconds(duration), out});
  return args;
}

int make_video(const std::string& fps_text, double fps, double from, double to,
               const std::string& data, const std::string& out, bool dry_run, bool quiet) {
  const long count = frame_count(from, to, fps);
  const double duration = count / fps;
  const std::string soundtrack = data + "/lumatide.mp3";
  const bool with_audio = access(soundtrack.c_str(), R_OK) == 0;
  if (!with_audio)
    fprintf(stderr, "no soundtrack at %s: video without audio\n", soundtrack.c_str());
  const std::vector<std::string> args =
      ffmpeg_command(fps_text, from, duration, soundtrack, with_audio, out);
  if (dry_run) {
    printf("frames %ld\nduration %.6f\ncommand", count, duration);
    for (const std::string& arg : args) printf(" %s", arg.c_str());
    printf("\n");
    return 0;
  }
  if (count == 0) {
    fprintf(stderr, "empty range\n");
    return 1;
  }
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ) != 0) {
    fprintf(stderr, "cannot run ffmpeg: install it (scripts/video.sh does)\n");
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[0]);
  signal(SIGPIPE, SIG_IGN);  // a failed ffmpeg shows as a failed write
  FILE* pipe_out = fdopen(pipe_ends[1], "wb");
  std::vector<unsigned char> rgb, top_down(size_t(width) * height * 3);
  bool write_ok = true;
  Progress progress(count, !quiet);
  const long drawn = run(from, count, fps, &progress, [&](long, double) {
    if (!write_ok) return;
    read_rgb(rgb);
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y) memcpy(&top_down[y * row], &rgb[(height - 1 - y) * row], row);
    write_ok = fwrite(top_down.data(), 1, top_down.size(), pipe_out) == top_down.size();
  });
  const bool close_ok = fclose(pipe_out) == 0;
  int status = 0;
  waitpid(child, &status, 0);
  if (!write_ok || !close_ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }
  fprintf(stderr, "%ld frames, %.3f s\n", drawn, drawn / fps);
  return 0;
}

// Contact sheet: `count` frames of one continuous run from a to b, 4 across at half size,
// each labelled with its demo_time and its time in the music.
int make_sheet(double a, double b, int count, double fps, const std::string& out, bool quiet) {
  const int columns = 4, thumb_w = width / 2, thumb_h = height / 2;
  const int rows = (count + columns - 1) / columns;
  const int sheet_w = columns * thumb_w;
  std::vector<unsigned char> sheet_rgb(size_t(sheet_w) * rows * thumb_h * 3, 0);
  std::vector<unsigned char> rgb;
  int taken = 0;
  const double step = count > 1 ? (b - a) / (count - 1) : 0;
  Progress progress(frame_count(a, b, fps), !quiet);
  run(a, frame_count(a, b, fps), fps, &progress, [&](long, double t) {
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
          sheet_rgb[((size_t(cy) * thumb_h + y) * sheet_w + cx * thumb_w + x) * 3 + c] =
              static_cast<unsigned char>(sum / 4);
        }
    const double seconds = t / patterns_per_second;
    char label[48];
    snprintf(label, sizeof label, "%.3f  %d:%06.3f", t, int(seconds) / 60,
             std::fmod(seconds, 60.0));
    draw_label(sheet_rgb.data(), sheet_w, rows * thumb_h, cx * thumb_w + 4, (cy + 1) * thumb_h - 5,
               13, label);
    ++taken;
  });
  return write_png(out.c_str(), sheet_w, rows * thumb_h, sheet_rgb.data(), false) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  double fps = 60;
  std::string fps_text = "60";
  std::string data = std::string(LUMATIDE_DEFAULT_RUN_DIR) + "/data";
  std::string out;
  enum { none, at, sheet, frames, video } mode = none;
  double a = 0, b = 0, from = 0, to = timeline_end;
  int count = 8;
  int png_level = 1;
  int threads = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 6);
  bool dry_run = false, quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&] {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--fps")
      fps_text = next(), fps = parse_fps(fps_text.c_str());
    else if (arg == "--data")
      data = next();
    else if (arg == "--out")
      out = next();
    else if (arg == "--at")
      mode = at, a = parse_time(next());
    else if (arg == "--sheet")
      mode = sheet, a = parse_time(next()), b = parse_time(next()), count = atoi(next());
    else if (arg == "--frames")
      mode = frames, a = parse_time(next()), b = parse_time(next());
    else if (arg == "--video")
      mode = video;
    else if (arg == "--from")
      from = parse_time(next());
    else if (arg == "--to")
      to = parse_time(next());
    else if (arg == "--png-level")
      png_level = std::clamp(atoi(next()), 0, 9);
    else if (arg == "--threads")
      threads = std::max(1, atoi(next()));
    else if (arg == "--dry-run")
      dry_run = true;
    else if (arg == "--quiet")
      quiet = true;
    else if (arg == "--no-keep")
      keep_frames = false;
    else
      usage();
  }
  if (mode == none || out.empty() || !(fps > 0) || !std::isfinite(fps) || count < 1) usage();
  // Output paths are taken relative to where the tool was started.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  if (out[0] != '/') out = std::string(cwd) + "/" + out;
  if (data[0] != '/') data = std::string(cwd) + "/" + data;
  if (mode == video && dry_run) return make_video(fps_text, fps, from, to, data, out, true, quiet);

  if (!offscreen_open(width, height)) return 1;
  if (chdir(data.c_str()) != 0) fprintf(stderr, "cannot enter %s\n", data.c_str());
  set_default_projection(width, height);
  build_assets();

  if (mode == video) return make_video(fps_text, fps, from, to, data, out, false, quiet);
  if (mode == sheet) return make_sheet(a, b, count, fps, out, quiet);
  if (mode == at) {
    // The run-up: the frames of the scene's start up to a, then a itself unless it is one.
    const double start = run_up_start(a);
    const long steps = frame_count(start, a, fps);
    std::vector<unsigned char> rgb;
    Progress progress(steps, !quiet);
    double last = start - 1;
    run(start, steps, fps, &progress, [&](long, double t) { last = t; });
    if (last < a) draw_frame(static_cast<float>(a));
    read_rgb(rgb);
    return write_png(out.c_str(), width, height, rgb.data(), true) ? 0 : 1;
  }
  // Frame sequence: encoded on worker threads while the next frames are drawn.
  if (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) {
    fprintf(stderr, "cannot create %s\n", out.c_str());
    return 1;
  }
  const long total = frame_count(a, b, fps);
  png_pool_start(threads, width, height, png_level);
  Progress progress(total, !quiet);
  const long drawn = run(a, total, fps, &progress, [&](long k, double) {
    unsigned char* buffer = png_pool_take_buffer();
    offscreen_read_rgb(buffer);
    char name[64];
    snprintf(name, sizeof name, "/%06ld.png", k);
    png_pool_submit(buffer, out + name);
  });
  const long written = png_pool_finish();
  fprintf(stderr, "%ld frames\n", written);
  return written == drawn ? 0 : 1;
}
