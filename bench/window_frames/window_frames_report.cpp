// Frame times of a whole run of the demo in its window, from the log of swap_log.so:
//   window_frames_report LOG [CEILING_MS]
// A frame is the interval between two swaps; it belongs to the row of the timeline that holds
// the demo time at its start, reckoned as the program reckons it (the frame reads the clock just
// after the previous swap). Prints
// each row's frame count, median and 90th percentile (ms and frames a second) and, given the
// ceiling frame's median, the median as a multiple of it.
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/timeline.h"

namespace {

// A CLOCK_MONOTONIC reading in nanoseconds as the program's clock gives it.
timeval as_timeval(long long ns) {
  return {static_cast<time_t>(ns / 1000000000LL),
          static_cast<suseconds_t>(ns % 1000000000LL / 1000)};
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[size_t(p * double(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: window_frames_report LOG [CEILING_MS]\n");
    return 2;
  }
  FILE* log = fopen(argv[1], "r");
  long long origin = -1;
  if (log == nullptr || fscanf(log, "origin %lld", &origin) != 1 || origin < 0) {
    fprintf(stderr, "window_frames_report: no clock origin in %s\n", argv[1]);
    return 1;
  }
  std::vector<long long> swaps;
  for (long long ns; fscanf(log, "%lld", &ns) == 1;) swaps.push_back(ns);
  fclose(log);
  const double ceiling = argc > 2 ? atof(argv[2]) : 0;
  const auto rows = timeline_rows();
  std::vector<std::vector<double>> frames(rows.size());
  const timeval origin_time = as_timeval(origin);
  for (size_t i = 1; i < swaps.size(); ++i) {
    const float demo_time = demo_time_between(origin_time, as_timeval(swaps[i - 1]));
    for (size_t r = 0; r < rows.size(); ++r) {
      if (demo_time < rows[r].upper) {
        frames[r].push_back(double(swaps[i] - swaps[i - 1]) * 1e-6);
        break;
      }
    }
  }
  printf("| row | frames | median ms (fps) | p90 ms (fps) |%s\n",
         ceiling > 0 ? " x ceiling |" : "");
  printf("|---|---|---|---|%s\n", ceiling > 0 ? "---|" : "");
  for (size_t r = 0; r < rows.size(); ++r) {
    const double median = percentile(frames[r], 0.5), p90 = percentile(frames[r], 0.9);
    printf("| %02zu %s | %zu | %.2f (%.0f) | %.2f (%.0f) |", r + 1, rows[r].name, frames[r].size(),
           median, median > 0 ? 1000 / median : 0, p90, p90 > 0 ? 1000 / p90 : 0);
    if (ceiling > 0) printf(" %.1f |", median / ceiling);
    printf("\n");
  }
  return 0;
}
