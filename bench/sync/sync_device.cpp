// A stand-in for a sound device, fed by SDL's disk audio driver through a FIFO: plays 16-bit
// stereo frames at exactly its rate by CLOCK_MONOTONIC, taking each frame from the FIFO at its
// moment and playing silence where the FIFO holds none (an underrun), and records every frame
// it played with its moment. Its FIFO holds 16 KiB, two of the 2048-frame buffers that SDL's
// disk driver writes under the SDL 1.2 layer here, as a double-buffered device does.
//   sync_device FIFO RECORDING [--rate-ppm N] [--stall-at S --stall-for D]
//               [--stop-after-bytes N] [--pipe-bytes N]
// Runs until SIGTERM or SIGINT. RECORDING: a line "start_ns rate_hz", then the raw frames played
// (frame k played at start_ns + k / rate). With --stall-at it stops taking frames from S to
// S + D seconds after its start (a stalled device: the FIFO fills and SDL's writes block); with
// --stop-after-bytes it stops taking them for good after N bytes.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

volatile sig_atomic_t stop_requested;

void on_signal(int) {
  stop_requested = 1;
}

long long monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: sync_device FIFO RECORDING [options]\n");
    return 2;
  }
  double rate_ppm = 0, stall_at = -1, stall_for = 0;
  long long stop_after = -1;
  int pipe_bytes = 16384;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--rate-ppm")) rate_ppm = atof(argv[i + 1]);
    if (!strcmp(argv[i], "--stall-at")) stall_at = atof(argv[i + 1]);
    if (!strcmp(argv[i], "--stall-for")) stall_for = atof(argv[i + 1]);
    if (!strcmp(argv[i], "--stop-after-bytes")) stop_after = atoll(argv[i + 1]);
    if (!strcmp(argv[i], "--pipe-bytes")) pipe_bytes = atoi(argv[i + 1]);
  }
  signal(SIGTERM, on_signal);
  signal(SIGINT, on_signal);
  // Played on time like a device: real-time priority where allowed.
  sched_param priority = {};
  priority.sched_priority = 50;
  sched_setscheduler(0, SCHED_FIFO, &priority);

  const int fd = open(argv[1], O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  fcntl(fd, F_SETPIPE_SZ, pipe_bytes);
  FILE* out = fopen(argv[2], "wb");
  if (out == nullptr) {
    perror(argv[2]);
    return 1;
  }
  const double rate = 44100.0 * (1 + rate_ppm * 1e-6);
  const long long start = monotonic_ns();
  fprintf(out, "%lld %.6f\n", start, rate);
  long long played = 0, taken = 0;
  std::vector<short> frames;
  frames.reserve(1 << 16);
  while (!stop_requested) {
    const long long now = monotonic_ns();
    const long long due = (long long)((now - start) * 1e-9 * rate);
    const double seconds = (now - start) * 1e-9;
    const bool stalled = (stall_at >= 0 && seconds >= stall_at && seconds < stall_at + stall_for) ||
                         (stop_after >= 0 && taken >= stop_after);
    const long long want = due - played;
    frames.assign(size_t(2 * want), 0);
    if (want > 0 && !stalled) {
      // Only the frames due now: what the FIFO holds beyond them waits for their moment.
      ssize_t got = read(fd, frames.data(), size_t(want) * 4);
      if (got < 0) got = 0;
      // A frame split by the writer is completed at once; the rest of the due frames are silent.
      while (got % 4 != 0) {
        const ssize_t more = read(fd, reinterpret_cast<char*>(frames.data()) + got, 4 - got % 4);
        if (more > 0) got += more;
      }
      taken += got;
    }
    if (want > 0) fwrite(frames.data(), 4, size_t(want), out);
    played = due;
    const timespec tick = {0, 500000};
    nanosleep(&tick, nullptr);
  }
  fclose(out);
  return 0;
}
