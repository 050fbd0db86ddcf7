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
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl_noop.h"
#include "host/frame_keep.h"
#include "host/offscreen.h"
#include "host/startup.h"
#include "host/timeline.h"

namespace {

int samples_per_scene() {
  const char* text = getenv("LUMATIDE_BENCH_SAMPLES");
  const int n = text ? atoi(text) : 0;
  return n > 0 ? n : 240;
}

double sample_time(const TimelineRow& row, int i, int n) {
  return row.lower + (i + 0.5) * (row.upper - row.lower) / n;
}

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
  std::vector<double> times, main_cpu, all_cpu;
  int i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    const double all_start = process_cpu_seconds();
    host_frame(sample_time(range, i++ % n, n));
    glFinish();
    main_cpu.push_back(thread_cpu_seconds() - cpu_start);
    all_cpu.push_back(process_cpu_seconds() - all_start);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  report(state, times);
  // The main thread's own CPU time: our work plus the driver's front end (state, vertices,
  // binning); the rest of the wall time is spent waiting for the rasteriser threads.
  state.counters["main_cpu_ms"] = median_of(main_cpu) * 1e3;
  // All threads together: the rasteriser threads' share is the difference.
  state.counters["all_cpu_ms"] = median_of(all_cpu) * 1e3;
}

void BM_ours(benchmark::State& state, const TimelineRow& range) {
  const int n = samples_per_scene();
  glFinish();
  std::vector<double> times;
  int i = 0;
  for (auto _ : state) {
    lumatide_gl_noop = true;
    const double start = thread_cpu_seconds();
    host_frame(sample_time(range, i++ % n, n));
    const double seconds = thread_cpu_seconds() - start;
    lumatide_gl_noop = false;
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
  if (!offscreen_open(640, 480)) return 1;
  if (chdir(LUMATIDE_BENCH_DATA_DIR) != 0)
    fprintf(stderr, "cannot enter %s: textures missing\n", LUMATIDE_BENCH_DATA_DIR);
  set_default_projection(640, 480);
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
  benchmark::Shutdown();
  return 0;
}
