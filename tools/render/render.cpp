// Headless renderer: runs the program's start-up, then draws frames of the timeline into an
// offscreen context, each exactly as one continuous run of the whole demo from demo_time 0 at a
// fixed frame rate draws it (the replay of src/replay runs only the earlier frames that reach
// it). Same arguments, same output bytes.
//
//   lumatide_render --at T --out frame.png          one frame
//   lumatide_render --sheet A B N --out sheet.png   N evenly spaced frames, 4 across at half
//                                                   size, with time labels
//   lumatide_render --frames A B --out DIR          every frame from A to B as DIR/NNNNNN.png
//                                                   (or their checksums, --checksums)
//   lumatide_render --video --out demo.mp4          the run from --from to --to (default the
//                                                   whole timeline) with the soundtrack, through
//                                                   ffmpeg
// Times are in patterns (demo_time), or in seconds with an "s" suffix ("12.5s"). --frames and
// --video are drawn by --jobs worker processes in parallel (jobs.h). Every argument is checked
// first: a wrong one gets the usage and status 2.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "arguments.h"
#include "host/offscreen.h"
#include "host/startup.h"
#include "host/timeline.h"
#include "jobs.h"
#include "label.h"
#include "leftovers.h"
#include "output.h"
#include "png_out.h"
#include "progress.h"
#include "replay/replay.h"
#include "video.h"

namespace {

constexpr long max_sheet_frames = 1024;
constexpr int max_threads = 64;
constexpr int max_jobs = 64;

void usage() {
  fprintf(stderr,
          "usage: lumatide_render (--at T | --sheet A B N | --frames A B |\n"
          "                        --video [--from A] [--to B] [--dry-run]) --out PATH\n"
          "                       [--fps F] [--data DIR] [--jobs N] [--threads N] "
          "[--png-level L]\n"
          "                       [--quiet] [--no-keep] [--full-history] [--checksums]\n"
          "  T, A, B         demo_time in patterns, 0 to 54.5, or seconds with an 's' suffix\n"
          "                  (0s to 376.4s); A not above B\n"
          "  --at T          one frame as the whole run draws it, into the PNG file PATH\n"
          "  --sheet A B N   N evenly spaced frames (1 to %ld), 4 across at half size\n"
          "  --frames A B    every frame from A to B as PATH/NNNNNN.png (the folder is made)\n"
          "  --video         the frames with the soundtrack into PATH, through ffmpeg\n"
          "  --fps F         frames a second, above 0 up to %g, or a fraction like 60000/1001\n"
          "                  (default 60)\n"
          "  --data DIR      the folder of textures and soundtrack (default: the build's)\n"
          "  --jobs N        processes drawing --frames and --video, 1 to %d (default: the "
          "CPUs)\n"
          "  --threads N     PNG encoder threads of each process, 1 to %d\n"
          "  --png-level L   zlib level of frame files, 0 to 9 (default 1)\n"
          "  --no-keep       skip the host's keep and restore of each finished frame (the\n"
          "                  offscreen surface keeps its picture anyway: the same frames, faster)\n"
          "  --full-history  draw every earlier frame for real (slow: the replay's reference)\n"
          "  --checksums     with --frames: PATH is a file of one line per frame, its number\n"
          "                  and a 64-bit FNV-1a of its RGB pixels, top row first\n"
          "  --dry-run       with --video: print the frame count and the ffmpeg command only\n"
          "  --quiet         no progress bar\n",
          max_sheet_frames, max_frame_rate, max_jobs, max_threads);
  exit(2);
}

[[noreturn]] void refuse(const std::string& message) {
  fprintf(stderr, "lumatide_render: %s\n", message.c_str());
  usage();
  exit(2);
}

// The option's value, or the option, what is wrong and the usage, status 2.
long parse_count(const char* option, const char* text, long lowest, long highest) {
  std::string why;
  const long value = whole_number_argument(text, lowest, highest, &why);
  if (!why.empty()) refuse(std::string(option) + ": " + why);
  return value;
}

double parse_time(const char* option, const char* text) {
  std::string why;
  const double value = time_argument(text, &why);
  if (!why.empty()) refuse(std::string(option) + ": " + why);
  return value;
}

double parse_fps(const char* text) {
  std::string why;
  const double value = frame_rate_argument(text, &why);
  if (!why.empty()) refuse("--fps: " + why);
  return value;
}

std::string shortest(double value) {
  char text[32];
  snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// The progress of a replay's run-up, shown once it knows how long it is.
std::unique_ptr<Progress> run_up_progress;
bool show_progress = true;

void on_run_up(long done, long total) {
  if (!run_up_progress) run_up_progress = std::make_unique<Progress>(total, show_progress);
  run_up_progress->update(done);
}

// The program's start-up on the headless context, with the assets of `data`.
bool start_up(const std::string& data) {
  if (!offscreen_open(frame_width, frame_height)) return false;
  if (chdir(data.c_str()) != 0) {
    fprintf(stderr, "cannot enter %s: %s\n", data.c_str(), strerror(errno));
    return false;
  }
  set_default_projection(frame_width, frame_height);
  build_assets();
  return true;
}

int draw_one(double t, const std::string& out) {
  if (!replay_draw_time(t)) return 1;
  std::vector<unsigned char> bgra(frame_bgra_bytes), rgb(frame_rgb_bytes);
  read_frame_bgra(bgra.data());
  bgra_to_rgb(bgra.data(), rgb.data(), false);
  return write_png_file(out, frame_width, frame_height, rgb.data(), true, -1) ? 0 : 1;
}

// Contact sheet: `count` frames of the whole run from a to b, each the frame at or just before
// its evenly spaced time, 4 across at half size, labelled with demo_time and music time.
int make_sheet(double a, double b, long count, double fps, const std::string& out) {
  const int columns = 4, thumb_w = frame_width / 2, thumb_h = frame_height / 2;
  const long rows = (count + columns - 1) / columns;
  const int sheet_w = columns * thumb_w;
  std::vector<unsigned char> sheet_rgb(size_t(sheet_w) * rows * thumb_h * 3, 0);
  std::vector<unsigned char> bgra(frame_bgra_bytes), rgb(frame_rgb_bytes);
  const double step = count > 1 ? (b - a) / (count - 1) : 0;
  Progress progress(count, show_progress);
  long last = -1;
  for (long i = 0; i < count; ++i) {
    const long k = std::max(0L, replay_frames_up_to(a + i * step, fps) - 1);
    if (k > last) {
      if (!replay_draw_frame(k)) return 1;
      read_frame_bgra(bgra.data());
      bgra_to_rgb(bgra.data(), rgb.data(), true);
      last = k;
    }
    const long cx = i % columns, cy = i / columns;
    for (int y = 0; y < thumb_h; ++y)
      for (int x = 0; x < thumb_w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
              sum += rgb[((size_t(2 * y + dy)) * frame_width + 2 * x + dx) * 3 + c];
          sheet_rgb[((size_t(cy) * thumb_h + y) * sheet_w + cx * thumb_w + x) * 3 + c] =
              static_cast<unsigned char>(sum / 4);
        }
    const double t = replay_frame_time(k, fps);
    const double seconds = t / patterns_per_second;
    char label[48];
    snprintf(label, sizeof label, "%.3f  %d:%06.3f", t, int(seconds) / 60,
             std::fmod(seconds, 60.0));
    draw_label(sheet_rgb.data(), sheet_w, int(rows * thumb_h), int(cx * thumb_w + 4),
               int((cy + 1) * thumb_h - 5), 13, label);
    progress.update(i + 1);
  }
  return write_png_file(out, sheet_w, int(rows * thumb_h), sheet_rgb.data(), false, -1) ? 0 : 1;
}

// Checksums of a frame sequence in this process, one line per frame into the file `out`.
int make_checksums(long first, long count, const std::string& out) {
  std::vector<unsigned char> bgra(frame_bgra_bytes);
  std::string text;
  Progress progress(count, show_progress);
  for (long drawn = 0; drawn < count; ++drawn) {
    if (!replay_draw_frame(first + drawn)) return 1;
    read_frame_bgra(bgra.data());
    text += checksum_line(drawn, frame_checksum(bgra.data()));
    progress.update(drawn + 1);
  }
  fprintf(stderr, "%ld frames\n", count);
  return write_whole_file(out, std::vector<unsigned char>(text.begin(), text.end())) ? 0 : 1;
}

// Frame sequence in this process, encoded on worker threads while the next frames are drawn.
int make_frames(long first, long count, const std::string& out, int threads, int level) {
  png_pool_start(threads, level);
  Progress progress(count, show_progress);
  long drawn = 0;
  for (; drawn < count && !png_pool_failed(); ++drawn) {
    if (!replay_draw_frame(first + drawn)) break;
    unsigned char* buffer = png_pool_take_buffer();
    read_frame_bgra(buffer);
    char name[32];
    snprintf(name, sizeof name, "/%06ld.png", drawn);
    png_pool_submit(buffer, out + name);
    progress.update(drawn + 1);
  }
  const long written = png_pool_finish();
  fprintf(stderr, "%ld frames\n", written);
  return written == count ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit a write fails (and is reported) instead of ending the process.
  signal(SIGXFSZ, SIG_IGN);
  // Ctrl+C, kill or a closed terminal leave no temporary file and no ffmpeg behind.
  remove_leftovers_on_signals();
  const bool worker = started_as_worker();

  std::string fps_text = "60";
  double fps = 60;
  std::string data = std::string(LUMATIDE_DEFAULT_RUN_DIR) + "/data";
  std::string out;
  enum { none, at, sheet, frames, video } mode = none;
  double a = 0, b = 0;
  double from = 0, to = timeline_end;
  bool range_given = false;
  long count = 0;
  int png_level = 1;
  int jobs = 0, threads = 0;
  bool dry_run = false, keep = true, full_history = false, checksums = false;
  auto set_mode = [&](decltype(mode) chosen) {
    if (mode != none) refuse("give one of --at, --sheet, --frames and --video");
    mode = chosen;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&] {
      if (i + 1 >= argc) refuse(arg + ": a value is missing");
      return argv[++i];
    };
    if (arg == "--fps") {
      fps_text = next();
      fps = parse_fps(fps_text.c_str());
    } else if (arg == "--data") {
      data = next();
    } else if (arg == "--out") {
      out = next();
    } else if (arg == "--at") {
      set_mode(at);
      a = parse_time("--at", next());
    } else if (arg == "--sheet") {
      set_mode(sheet);
      a = parse_time("--sheet", next());
      b = parse_time("--sheet", next());
      count = parse_count("--sheet", next(), 1, max_sheet_frames);
    } else if (arg == "--frames") {
      set_mode(frames);
      a = parse_time("--frames", next());
      b = parse_time("--frames", next());
    } else if (arg == "--video") {
      set_mode(video);
    } else if (arg == "--from") {
      from = parse_time("--from", next());
      range_given = true;
    } else if (arg == "--to") {
      to = parse_time("--to", next());
      range_given = true;
    } else if (arg == "--png-level") {
      png_level = int(parse_count("--png-level", next(), 0, 9));
    } else if (arg == "--threads") {
      threads = int(parse_count("--threads", next(), 1, max_threads));
    } else if (arg == "--jobs") {
      jobs = int(parse_count("--jobs", next(), 1, max_jobs));
    } else if (arg == "--dry-run") {
      dry_run = true;
    } else if (arg == "--quiet") {
      show_progress = false;
    } else if (arg == "--no-keep") {
      keep = false;
    } else if (arg == "--full-history") {
      full_history = true;
    } else if (arg == "--checksums") {
      checksums = true;
    } else {
      refuse("unknown argument '" + arg + "'");
    }
  }
  if (mode == none) refuse("give one of --at, --sheet, --frames and --video");
  if (out.empty()) refuse("--out is missing");
  if (mode == video)
    a = from, b = to;
  else if (range_given)
    refuse("--from and --to go with --video");
  if (dry_run && mode != video) refuse("--dry-run goes with --video");
  if (checksums && mode != frames) refuse("--checksums goes with --frames");
  if ((mode == sheet || mode == frames || mode == video) && a > b)
    refuse("the range starts after its end (" + shortest(a) + " > " + shortest(b) + ")");
  if (mode == sheet) {
    const double sheet_bytes = double(count) * (frame_width / 2) * (frame_height / 2) * 3;
    if (sheet_bytes > physical_memory() / 4)
      refuse("--sheet: " + std::to_string(count) + " frames do not fit in this machine's memory");
  }
  out = absolute(out);
  data = absolute(data);
  struct stat data_info;
  const int data_error = stat(data.c_str(), &data_info) != 0      ? errno
                         : !S_ISDIR(data_info.st_mode)            ? ENOTDIR
                         : access(data.c_str(), R_OK | X_OK) != 0 ? errno
                                                                  : 0;
  if (data_error != 0) refuse("--data: " + data + ": " + strerror(data_error));
  // PNG encoders: a few in one process; one in each worker, where the processes share the CPUs.
  if (threads == 0) threads = worker ? 1 : std::clamp(available_cpus() / 2, 1, 6);
  if (jobs == 0)
    jobs =
        std::clamp(int(std::min<double>(available_cpus(), physical_memory() / 512e6)), 1, max_jobs);

  const long first = replay_frames_before(a, fps);
  const long total = mode == at ? 1 : replay_frames_up_to(b, fps) - first;
  VideoJob video_job{fps_text, fps, replay_frame_time(first, fps), total, data + "/lumatide.mp3",
                     out};

  if (worker && (mode == frames || mode == video))
    // A worker of capture_in_parallel: no checks of its own, the parent has made them.
    return start_up(data) ? capture_worker({.video = mode == video,
                                            .checksums = checksums,
                                            .first = first,
                                            .fps = fps,
                                            .out = out,
                                            .png_level = png_level,
                                            .threads = threads,
                                            .keep_frames = keep,
                                            .every_earlier_frame = full_history})
                          : 1;

  if (mode == video && dry_run) {
    print_video_plan(video_job);
    return 0;
  }
  if ((mode == frames || mode == video) && total <= 0) {
    fprintf(stderr, "no frame of the run at %s fps lies from %g to %g\n", fps_text.c_str(), a, b);
    return 1;
  }
  if (mode == frames && !checksums ? !make_folder(out) : !can_write_file(out)) return 1;
  if ((mode == frames || mode == video) && jobs > 1)
    return capture_in_parallel({.video = mode == video,
                                .checksums = checksums,
                                .first = first,
                                .count = total,
                                .fps = fps,
                                .out = out,
                                .jobs = jobs,
                                .quiet = !show_progress,
                                .video_job = video_job,
                                .arguments = std::vector<std::string>(argv, argv + argc)});

  if (!start_up(data)) return 1;
  replay_start(fps, keep, full_history);
  replay_set_progress(on_run_up);
  switch (mode) {
    case at:
      return draw_one(a, out);
    case sheet:
      return make_sheet(a, b, count, fps, out);
    case frames:
      return checksums ? make_checksums(first, total, out)
                       : make_frames(first, total, out, threads, png_level);
    default:
      replay_set_progress(nullptr);
      return make_video(video_job, keep, full_history, !show_progress);
  }
}
