// Loaded with LD_PRELOAD into the demo by window_frames.sh: keeps the CLOCK_MONOTONIC time (ns)
// of the clock's origin (the sound component's report of the first sample heard, else the
// program's own first clock reading) and of every return from
// SDL_GL_SwapBuffers, and writes them to the file named by LUMATIDE_SWAP_LOG as the process
// ends: "origin <ns>", then one "<ns>" line per swap.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../preload/program_code.h"

namespace {

pid_t program_pid;  // a child forked by a library (SDL runs dbus-launch) writes no log
long long origin_ns = -1;
constexpr int max_swaps = 1 << 18;  // over 600 frames a second for the whole run
long long swap_ns[max_swaps];
int swaps;

__attribute__((constructor)) void on_load() {
  preload::find_program();
  program_pid = getpid();
}

__attribute__((destructor)) void on_exit() {
  if (getpid() != program_pid) return;
  const char* path = getenv("LUMATIDE_SWAP_LOG");
  FILE* out = path ? fopen(path, "w") : nullptr;
  if (out == nullptr) return;
  fprintf(out, "origin %lld\n",
          preload::heard_origin_ns >= 0 ? preload::heard_origin_ns : origin_ns);
  for (int i = 0; i < swaps; ++i) fprintf(out, "%lld\n", swap_ns[i]);
  fclose(out);
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out) noexcept {
  const int result = preload::real_clock_gettime()(clock, out);
  if (preload::first_read_by_program(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))))
    origin_ns = preload::monotonic_ns();
  return result;
}

extern "C" void SDL_GL_SwapBuffers() {
  static auto real = preload::next_definition<void (*)()>("SDL_GL_SwapBuffers");
  real();
  if (swaps < max_swaps) swap_ns[swaps++] = preload::monotonic_ns();
}
