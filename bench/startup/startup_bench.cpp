// Start-up of the demo beside an empty SDL 1.2 + OpenGL program, in one run on one X server:
//   startup_bench [--runs N] [--no-shader-cache] [--run-dir DIR]
// Each round starts the empty program, the empty program with a direct window (as the demo's -w
// opens it) and the demo, in rotating order, with the timing probe preloaded and
// reads the time of each step from exec: SDL video up, window and context, the demo's clock
// origin, first frame swapped. Prints the medians, the demo's own work (from the context to
// the clock's origin) and the ratio of the first frames, with the load average beside them.
// Starts its own Xvfb when DISPLAY is not set. --run-dir times the demo of another run
// directory (an older build, say) against the same empty program.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Step { kVideo, kContext, kOrigin, kFrame, kSteps };
const char* const step_names[kSteps] = {"video", "context", "origin", "frame"};

struct Times {
  double ms[kSteps];  // from exec; negative when the step was not seen
};

double now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Runs program (argument -w) from directory dir with the probe; false when it did not report a
// first frame within 60 s.
bool run_once(const char* program, const char* dir, bool no_shader_cache, Times* times) {
  int report[2];
  if (pipe(report) != 0) return false;
  const double exec_ns = now_ns();
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (chdir(dir) != 0) _exit(2);
    setenv("LUMATIDE_STARTUP_FD", std::to_string(report[1]).c_str(), 1);
    setenv("LD_PRELOAD", STARTUP_TIMING_LIBRARY, 1);
    if (no_shader_cache) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl(program, program, "-w", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(report[1]);
  std::string text;
  char buffer[512];
  pollfd wait_for = {report[0], POLLIN, 0};
  const double deadline = exec_ns + 60e9;
  for (;;) {
    const int left_ms = int((deadline - now_ns()) / 1e6);
    if (left_ms <= 0 || poll(&wait_for, 1, left_ms) <= 0) break;
    const ssize_t got = read(report[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, size_t(got));
  }
  close(report[0]);
  kill(child, SIGKILL);  // already gone after its first frame, unless it hung
  int status = 0;
  waitpid(child, &status, 0);
  for (double& ms : times->ms) ms = -1;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    char name[16];
    long long ns = 0;
    if (sscanf(text.c_str() + at, "%15s %lld", name, &ns) == 2) {
      for (int s = 0; s < kSteps; ++s)
        if (strcmp(name, step_names[s]) == 0 && times->ms[s] < 0)
          times->ms[s] = (double(ns) - exec_ns) / 1e6;
    }
    at = end + 1;
  }
  if (times->ms[kFrame] >= 0) return true;
  fprintf(stderr, "startup_bench: %s showed no first frame (%s %d; steps seen:%s%s%s)\n", program,
          WIFSIGNALED(status) ? "signal" : "status",
          WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status),
          times->ms[kVideo] >= 0 ? " video" : "", times->ms[kContext] >= 0 ? " context" : "",
          times->ms[kOrigin] >= 0 ? " origin" : "");
  return false;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string load() {
  double averages[3] = {};
  if (getloadavg(averages, 3) < 3) return "unknown";
  char text[64];
  snprintf(text, sizeof text, "%.2f %.2f %.2f", averages[0], averages[1], averages[2]);
  return text;
}

// Starts Xvfb on a free display and sets DISPLAY; returns its pid (0 when DISPLAY was set).
pid_t start_xvfb() {
  if (getenv("DISPLAY") != nullptr) return 0;
  int number[2];
  if (pipe(number) != 0) return -1;
  const pid_t server = fork();
  if (server == 0) {
    close(number[0]);
    freopen("/dev/null", "w", stderr);
    const std::string fd = std::to_string(number[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(number[1]);
  char text[32] = {};
  const ssize_t got = read(number[0], text, sizeof text - 1);
  close(number[0]);
  if (got <= 0) return -1;
  setenv("DISPLAY", (":" + std::string(text, strcspn(text, "\n"))).c_str(), 1);
  return server;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  bool no_shader_cache = false;
  std::string run_dir = LUMATIDE_RUN_DIR;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, atoi(argv[++i]));
    } else if (strcmp(argv[i], "--no-shader-cache") == 0) {
      no_shader_cache = true;
    } else if (strcmp(argv[i], "--run-dir") == 0 && i + 1 < argc) {
      char* absolute = realpath(argv[++i], nullptr);
      if (absolute == nullptr) {
        fprintf(stderr, "startup_bench: no run directory %s\n", argv[i]);
        return 2;
      }
      run_dir = absolute;
      free(absolute);
    } else {
      fprintf(stderr, "usage: startup_bench [--runs N] [--no-shader-cache] [--run-dir DIR]\n");
      return 2;
    }
  }
  const pid_t server = start_xvfb();
  if (server < 0) {
    fprintf(stderr, "startup_bench: no DISPLAY and Xvfb did not start\n");
    return 1;
  }
  const std::string load_before = load();
  // Three programs a round: the empty program as SDL 1.2 opens it by default, the same program
  // opening its window as the demo's -w does (no scaling framebuffer), and the demo.
  enum Program { kEmpty, kDirect, kDemo, kPrograms };
  const std::string demo_program = run_dir + "/lumatide";
  const char* const programs[kPrograms] = {EMPTY_WINDOW_PROGRAM, DIRECT_EMPTY_WINDOW_PROGRAM,
                                           demo_program.c_str()};
  std::vector<double> steps[kPrograms][kSteps], own_work, ratio, direct_ratio;
  int failures = 0;
  for (int round = 0; round < runs; ++round) {
    Times times[kPrograms]{};
    bool failed = false;
    // Rotate which program goes first, so that none always meets a warmer machine.
    for (int k = 0; k < kPrograms && !failed; ++k) {
      const int p = (round + k) % kPrograms;
      failed = !run_once(programs[p], run_dir.c_str(), no_shader_cache, &times[p]);
    }
    const Times& ours = times[kDemo];
    if (failed || ours.ms[kOrigin] < 0 || ours.ms[kContext] < 0) {
      ++failures;
      continue;
    }
    for (int p = 0; p < kPrograms; ++p)
      for (int s = 0; s < kSteps; ++s) steps[p][s].push_back(times[p].ms[s]);
    own_work.push_back(ours.ms[kOrigin] - ours.ms[kContext]);
    ratio.push_back(ours.ms[kFrame] / times[kEmpty].ms[kFrame]);
    direct_ratio.push_back(ours.ms[kFrame] / times[kDirect].ms[kFrame]);
  }
  if (server > 0) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  if (ratio.empty()) {
    fprintf(stderr, "startup_bench: no round completed\n");
    return 1;
  }
  printf("start-up, %zu rounds (%d failed)%s, load before %s, after %s\n", ratio.size(), failures,
         no_shader_cache ? ", shader cache off" : "", load_before.c_str(), load().c_str());
  const char* const labels[kPrograms] = {"empty SDL 1.2 + GL program",
                                         "empty program, direct window", "demo"};
  for (int p = 0; p < kPrograms; ++p) {
    printf("  %s: SDL video %.1f, context %.1f", labels[p], median(steps[p][kVideo]),
           median(steps[p][kContext]));
    if (p == kDemo) printf(", clock origin %.1f", median(steps[p][kOrigin]));
    printf(", first frame %.1f ms (medians, from exec)\n", median(steps[p][kFrame]));
  }
  printf("  demo's own work, context to clock origin: %.1f ms (median; target under 25)\n",
         median(own_work));
  printf("  first frame, demo / empty program, each round: %.2f (median; target at most 1.2)\n",
         median(ratio));
  printf("  first frame, demo / empty program with a direct window, each round: %.2f (median)\n",
         median(direct_ratio));
  printf("  rounds (own work ms, ratio, ratio to the direct window):");
  for (size_t i = 0; i < ratio.size(); ++i)
    printf(" %.1f/%.2f/%.2f", own_work[i], ratio[i], direct_ratio[i]);
  printf("\n");
  return 0;
}
