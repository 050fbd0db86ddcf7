// Loaded with LD_PRELOAD into the demo by window_frames.sh: keeps the CLOCK_MONOTONIC time (ns)
// of the clock's origin (the program's own first clock reading) and of every return from
// SDL_GL_SwapBuffers, and writes them to the file named by LUMATIDE_SWAP_LOG as the process
// ends: "origin <ns>", then one "<ns>" line per swap.
#include <dlfcn.h>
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

long long now_ns() {
  timespec now;
  preload::real_clock_gettime()(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

__attribute__((constructor)) void on_load() {
  preload::find_program();
  program_pid = getpid();
}

__attribute__((destructor)) void on_exit() {
  if (getpid() != program_pid) return;
  const char* path = getenv("LUMATIDE_SWAP_LOG");
  FILE* out = path ? fopen(path, "w") : nullptr;
  if (out == nullptr) return;
  fprintf(out, "origin %lld\n", origin_ns);
  for (int i = 0; i < swaps; ++i) fprintf(out, "%lld\n", swap_ns[i]);
  fclose(out);
}

void clock_read_by(std::uintptr_t caller) {
  if (origin_ns < 0 && preload::in_program(caller)) origin_ns = now_ns();
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out) noexcept {
  const int result = preload::real_clock_gettime()(clock, out);
  clock_read_by(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  return result;
}

extern "C" void SDL_GL_SwapBuffers() {
  static auto real = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  real();
  if (swaps < max_swaps) swap_ns[swaps++] = now_ns();
}
