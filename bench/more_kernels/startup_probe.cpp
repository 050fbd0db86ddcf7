// Start-up probe, loaded with LD_PRELOAD into the real program: prints on standard error the
// milliseconds from its loading (just before main) to the first gettimeofday call made by the
// program's own code, which is start_clock taking the clock's origin. With
// LUMATIDE_PROBE_EXIT=1 the process then ends at once (status 0).
#include <dlfcn.h>
#include <link.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

timespec loaded_at;
std::uintptr_t program_begin, program_end;  // the main executable's loaded segments
bool reported;

int find_program(dl_phdr_info* info, size_t, void*) {
  // The first object listed is the main program.
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    const std::uintptr_t end = begin + segment.p_memsz;
    if (program_begin == 0 || begin < program_begin) program_begin = begin;
    if (end > program_end) program_end = end;
  }
  return 1;
}

__attribute__((constructor)) void on_load() {
  clock_gettime(CLOCK_MONOTONIC, &loaded_at);
  dl_iterate_phdr(find_program, nullptr);
}

}  // namespace

extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict tz) noexcept {
  using Real = int (*)(struct timeval*, void*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "gettimeofday"));
  const int result = real(tv, tz);
  const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  if (!reported && caller >= program_begin && caller < program_end) {
    reported = true;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms =
        (now.tv_sec - loaded_at.tv_sec) * 1e3 + (now.tv_nsec - loaded_at.tv_nsec) * 1e-6;
    fprintf(stderr, "startup_to_clock_origin_ms %.3f\n", ms);
    const char* quit = getenv("LUMATIDE_PROBE_EXIT");
    if (quit && quit[0] == '1') _exit(0);
  }
  return result;
}
