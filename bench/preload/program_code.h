// For the probes that benchmarks preload into the demo (LD_PRELOAD): where the program's own
// code lies, so that a probe can tell the program's calls from its libraries', the definitions
// behind the functions a probe interposes, and the real monotonic clock.
#pragma once
#include <dlfcn.h>
#include <link.h>
#include <time.h>

#include <cstdint>

namespace preload {

// The main executable's loaded segments, once find_program has run.
inline std::uintptr_t program_begin, program_end;

inline int take_first_object(dl_phdr_info* info, size_t, void*) {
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

// Call from the probe's constructor.
inline void find_program() {
  dl_iterate_phdr(take_first_object, nullptr);
}

// The clock's origin the program was given by the sound component (CLOCK_MONOTONIC ns), caught
// by heard_origin.cpp when a probe links it; -1 until then (or with a component that has no
// such report: the origin is then the program's first clock reading).
inline long long heard_origin_ns = -1;

// Whether a return address lies in the program's own code.
inline bool in_program(std::uintptr_t address) {
  return address >= program_begin && address < program_end;
}

// True once: at the first clock reading whose caller lies in the program's own code (start_clock
// taking the origin, or, when the origin comes from the sound component, the first frame's).
inline bool first_read_by_program(std::uintptr_t caller) {
  static bool seen = false;
  if (seen || !in_program(caller)) return false;
  seen = true;
  return true;
}

// The definition that a function the probe interposes would have had without it.
template <typename Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using ClockGettime = int (*)(clockid_t, timespec*);
inline ClockGettime real_clock_gettime() {
  static const auto real = next_definition<ClockGettime>("clock_gettime");
  return real;
}

// CLOCK_MONOTONIC in nanoseconds, read past the probe's own clock_gettime.
inline long long monotonic_ns() {
  timespec now;
  real_clock_gettime()(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace preload
