// Per-scene frame cost at 640x480 on the headless context (llvmpipe; set LP_NUM_THREADS).
//
// frame/<scene>: one whole frame as the program's loop draws it (draw_frame, keep_frame,
//   restore_frame) with glFinish, so the driver's rasterisation is inside the time. Wall time.
// ours/<scene>: the same calls with every drawing call of the program switched to a no-op
//   (queries such as glReadPixels and glGetIntegerv stay real): what remains is our own CPU
//   work, from the plasma and the grain to the loops that feed immediate mode. Thread CPU time.
// Each scene is sampled at evenly spaced times across its whole interval of the timeline;
// counters give the median, the 90th percentile and the median frame rate; frame/ also gives
// the median CPU time of the main thread (main_cpu_ms) and of the whole process (all_cpu_ms).
//
// The machine is shared and its speed moves 3-5x with CPU steal, whatever the load average
// says, so frame/ also times a ceiling frame (a clear of colour and depth and glFinish: the
// driver's fixed cost of a frame, waking its threads) after every scene frame, where the swap
// would be. Counters: the ceiling's median and 90th percentile (ceiling_ms, ceiling_p90_ms), the
// scene's median and 90th percentile as multiples of the ceiling's median (x_ceiling,
// p90_x_ceiling), the load average over the last minute when the row ended (load_1min), and
// ceiling_quiet: 1 when the ceiling's median stayed within 1.5x of its fastest sample and its
// 90th percentile within 2.5x (the machine gave the row its usual speed), else 0.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame_keep.h"
#include "host/offscreen.h"
#include "host/startup.h"
#include "host/timeline.h"
#include "replay/gl_table.h"
#include "toolkit/screen.h"

namespace {

int samples_per_scene() {
  const char* text = getenv("LUMATIDE_BENCH_SAMPLES");
  const int n = text ? atoi(text) : 0;
  return n > 0 ? n : 240;
}

double sample_time(const TimelineRow& row, int i, int n) {
  return row.lower + (i + 0.5) * (row.upper - row.lower) / n;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ceiling frame: what any frame costs the driver at the least.
double ceiling_frame() {
  const auto start = std::chrono::steady_clock::now();
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPopAttrib();
  glFinish();
  return seconds_since(start);
}

// One frame as the program's loop draws it: the scenes, and the kept frame put back after the
// swap where the greetings draw over it.
void host_frame(double t) {
  draw_frame(static_cast<float>(t));
  if (previous_frame_read_after(static_cast<float>(t))) {
    keep_frame();
    restore_frame();
  }
}

double thread_cpu_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

double process_cpu_seconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double p90_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() * 9 / 10];
}

// One line of the summary printed after the run, per frame/ row.
struct RowSummary {
  std::string name;
  double median_ms, p90_ms, ceiling_ms, load;
  bool quiet;
};
std::vector<RowSummary> summary;

void report(benchmark::State& state, std::vector<double>& times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  state.counters["median_ms"] = median * 1e3;
  state.counters["p90_ms"] = times[times.size() * 9 / 10] * 1e3;
  state.counters["median_fps"] = 1 / median;
}

void BM_frame(benchmark::State& state, const TimelineRow& range) {
  const int n = samples_per_scene();
  // Untimed warm-up: the driver compiles its pipeline variants on first use.
  for (int i = 0; i < 16; ++i) host_frame(sample_time(range, i * n / 16, n));
  glFinish();
  std::vector<double> times, main_cpu, all_cpu, ceilings;
  int i = 0;
  for (auto _ : state) {
    // The frame in two timed parts, the scenes with the kept frame taken, and the kept frame
    // put back; the ceiling frame between them, where the swap would be.
    const double t = sample_time(range, i++ % n, n);
    const bool kept = previous_frame_read_after(static_cast<float>(t));
    auto start = std::chrono::steady_clock::now();
    double cpu_start = thread_cpu_seconds();
    double all_start = process_cpu_seconds();
    draw_frame(static_cast<float>(t));
    if (kept) keep_frame();
    glFinish();
    double seconds = seconds_since(start);
    double cpu = thread_cpu_seconds() - cpu_start;
    double all = process_cpu_seconds() - all_start;
    ceilings.push_back(ceiling_frame());
    if (kept) {
      start = std::chrono::steady_clock::now();
      cpu_start = thread_cpu_seconds();
      all_start = process_cpu_seconds();
      restore_frame();
      glFinish();
      seconds += seconds_since(start);
      cpu += thread_cpu_seconds() - cpu_start;
      all += process_cpu_seconds() - all_start;
    }
    main_cpu.push_back(cpu);
    all_cpu.push_back(all);
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  report(state, times);
  // The main thread's own CPU time: our work plus the driver's front end (state, vertices,
  // binning); the rest of the wall time is spent waiting for the rasteriser threads.
  state.counters["main_cpu_ms"] = median_of(main_cpu) * 1e3;
  // All threads together: the rasteriser threads' share is the difference.
  state.counters["all_cpu_ms"] = median_of(all_cpu) * 1e3;
  const double ceiling = median_of(ceilings), ceiling_p90 = p90_of(ceilings);
  const double fastest = *std::min_element(ceilings.begin(), ceilings.end());
  state.counters["ceiling_ms"] = ceiling * 1e3;
  state.counters["ceiling_p90_ms"] = ceiling_p90 * 1e3;
  state.counters["x_ceiling"] = median_of(times) / ceiling;
  state.counters["p90_x_ceiling"] = p90_of(times) / ceiling;
  state.counters["ceiling_quiet"] = ceiling <= 1.5 * fastest && ceiling_p90 <= 2.5 * fastest;
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
  summary.push_back({range.name, median_of(times) * 1e3, p90_of(times) * 1e3, ceiling * 1e3,
                     load[0], state.counters["ceiling_quiet"] != 0});
}

void print_summary() {
  if (summary.empty()) return;
  printf("\n%-24s %9s %6s %9s %10s %9s %6s %5s\n", "row", "median_ms", "fps", "p90_ms",
         "ceiling_ms", "x_ceiling", "quiet", "load");
  for (const RowSummary& row : summary)
    printf("%-24s %9.2f %6.1f %9.2f %10.3f %9.1f %6s %5.1f\n", row.name.c_str(), row.median_ms,
           1e3 / row.median_ms, row.p90_ms, row.ceiling_ms, row.median_ms / row.ceiling_ms,
           row.quiet ? "yes" : "no", row.load);
}

void BM_ours(benchmark::State& state, const TimelineRow& range) {
  const int n = samples_per_scene();
  glFinish();
  std::vector<double> times;
  int i = 0;
  for (auto _ : state) {
    set_gl_drawing(false);
    const double start = thread_cpu_seconds();
    host_frame(sample_time(range, i++ % n, n));
    const double seconds = thread_cpu_seconds() - start;
    set_gl_drawing(true);
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  report(state, times);
}

// The previous-frame guarantee alone: a 640x480 copy into a texture and a full-window quad.
void BM_keep_and_restore(benchmark::State& state) {
  host_frame(40.5);
  glFinish();
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    keep_frame();
    restore_frame();
    glFinish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  report(state, times);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!offscreen_open()) return 1;
  if (chdir(LUMATIDE_BENCH_DATA_DIR) != 0)
    fprintf(stderr, "cannot enter %s: textures missing\n", LUMATIDE_BENCH_DATA_DIR);
  set_default_projection(screen_width, screen_height);
  build_assets();
  const int n = samples_per_scene();
  for (const TimelineRow& range : timeline_rows()) {
    const std::string name = range.name;
    benchmark::RegisterBenchmark(("frame/" + name).c_str(), BM_frame, range)
        ->Iterations(n)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), BM_ours, range)
        ->Iterations(n)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("host/keep_and_restore", BM_keep_and_restore)
      ->Iterations(n)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  print_summary();
  benchmark::Shutdown();
  return 0;
}
