// Loaded with LD_PRELOAD into the demo by window_frames.sh: keeps the CLOCK_MONOTONIC time (ns)
// of the clock's origin (the program's own first clock reading) and of every return from
// SDL_GL_SwapBuffers, and writes them to the file named by LUMATIDE_SWAP_LOG as the process
// ends: "origin <ns>", then one "<ns>" line per swap.
#include <dlfcn.h>
#include <link.h>
#include <sys/time.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::uintptr_t program_begin, program_end;  // the main executable's loaded segments
long long origin_ns = -1;
constexpr int max_swaps = 1 << 18;  // over 600 frames a second for the whole run
long long swap_ns[max_swaps];
int swaps;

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

long long now_ns() {
  timespec now;
  real_clock_gettime()(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

__attribute__((constructor)) void on_load() {
  dl_iterate_phdr(find_program, nullptr);
}

__attribute__((destructor)) void on_exit() {
  const char* path = getenv("LUMATIDE_SWAP_LOG");
  FILE* out = path ? fopen(path, "w") : nullptr;
  if (out == nullptr) return;
  fprintf(out, "origin %lld\n", origin_ns);
  for (int i = 0; i < swaps; ++i) fprintf(out, "%lld\n", swap_ns[i]);
  fclose(out);
}

void clock_read_by(std::uintptr_t caller) {
  if (origin_ns < 0 && caller >= program_begin && caller < program_end) origin_ns = now_ns();
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out) noexcept {
  const int result = real_clock_gettime()(clock, out);
  clock_read_by(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  return result;
}

extern "C" void SDL_GL_SwapBuffers() {
  static auto real = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  real();
  if (swaps < max_swaps) swap_ns[swaps++] = now_ns();
}
