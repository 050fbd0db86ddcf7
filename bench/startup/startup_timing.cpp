// Loaded with LD_PRELOAD into the demo or the empty window program by startup_bench: writes the
// CLOCK_MONOTONIC time (ns) of each start-up step to the descriptor named by
// LUMATIDE_STARTUP_FD, and ends the process once the first frame has been swapped.
//   video      SDL_Init has returned
//   context    SDL_SetVideoMode has returned (window and OpenGL context)
//   origin     the program's own code first reads the monotonic clock (the demo's clock origin)
//   frame      the first SDL_GL_SwapBuffers has returned
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../preload/program_code.h"

namespace {

int report_fd = -1;

void report(const char* step) {
  char line[64];
  const int length = snprintf(line, sizeof line, "%s %lld\n", step, preload::monotonic_ns());
  if (report_fd >= 0 && write(report_fd, line, size_t(length)) < 0) _exit(3);
}

using preload::next_definition;

__attribute__((constructor)) void on_load() {
  const char* fd = getenv("LUMATIDE_STARTUP_FD");
  report_fd = fd ? atoi(fd) : -1;
  preload::find_program();
}

// The first clock reading by the program's own code (builds before the monotonic clock read
// the wall clock).
void clock_read_by(std::uintptr_t caller) {
  if (preload::first_read_by_program(caller)) report("origin");
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out) noexcept {
  const int result = preload::real_clock_gettime()(clock, out);
  clock_read_by(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  return result;
}

extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict tz) noexcept {
  static const auto real = next_definition<int (*)(struct timeval*, void*)>("gettimeofday");
  const int result = real(tv, tz);
  clock_read_by(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  return result;
}

extern "C" int SDL_Init(unsigned flags) {
  static auto real = next_definition<int (*)(unsigned)>("SDL_Init");
  const int result = real(flags);
  report("video");
  return result;
}

extern "C" void* SDL_SetVideoMode(int width, int height, int bpp, unsigned flags) {
  static auto real = next_definition<void* (*)(int, int, int, unsigned)>("SDL_SetVideoMode");
  void* result = real(width, height, bpp, flags);
  report("context");
  return result;
}

extern "C" void SDL_GL_SwapBuffers() {
  static auto real = next_definition<void (*)()>("SDL_GL_SwapBuffers");
  real();
  report("frame");
  _exit(0);
}
