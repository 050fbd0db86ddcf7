// Loaded with LD_PRELOAD into the demo or the empty window program by startup_bench: writes the
// CLOCK_MONOTONIC time (ns) of each start-up step to the descriptor named by
// LUMATIDE_STARTUP_FD, and ends the process once the first frame has been swapped.
//   video      SDL_Init has returned
//   context    SDL_SetVideoMode has returned (window and OpenGL context)
//   origin     the program's own code first reads the monotonic clock (the demo's clock origin)
//   frame      the first SDL_GL_SwapBuffers has returned
#include <dlfcn.h>
#include <link.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::uintptr_t program_begin, program_end;  // the main executable's loaded segments
int report_fd = -1;

int find_program(dl_phdr_info* info, size_t, void*) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    const std::uintptr_t end = begin + segment.p_memsz;
    if (program_begin == 0 || begin < program_begin) program_begin = begin;
    if (end > program_end) program_end = end;
  }
  return 1;  // the first object listed is the main program
}

using ClockGettime = int (*)(clockid_t, timespec*);
ClockGettime real_clock_gettime() {
  static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real;
}

void report(const char* step) {
  timespec now;
  real_clock_gettime()(CLOCK_MONOTONIC, &now);
  char line[64];
  const int length = snprintf(line, sizeof line, "%s %lld\n", step,
                              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (report_fd >= 0 && write(report_fd, line, size_t(length)) < 0) _exit(3);
}

template <typename Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void on_load() {
  const char* fd = getenv("LUMATIDE_STARTUP_FD");
  report_fd = fd ? atoi(fd) : -1;
  dl_iterate_phdr(find_program, nullptr);
}

// The first clock reading by the program's own code (builds before the monotonic clock read
// the wall clock).
void clock_read_by(std::uintptr_t caller) {
  static bool reported = false;
  if (!reported && caller >= program_begin && caller < program_end) {
    reported = true;
    report("origin");
  }
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out) noexcept {
  const int result = real_clock_gettime()(clock, out);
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
