// Runs the monotonic clock faster, loaded with LD_PRELOAD in front of libfaketime: with
// FAKETIME_DONT_FAKE_MONOTONIC=1 libfaketime steps the wall clock alone, and this makes the
// monotonic clock LUMATIDE_MONOTONIC_RATE times faster than real time from its first reading,
// so a whole run of the demo takes seconds while the wall clock is stepped under it.
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

std::int64_t nanoseconds(const timespec& t) {
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out) noexcept {
  static const ClockGettime real =
      reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  static const double rate = [] {
    const char* text = getenv("LUMATIDE_MONOTONIC_RATE");
    const double value = text ? atof(text) : 1.0;
    return value > 0 ? value : 1.0;
  }();
  const int result = real(clock, out);
  if (result != 0 || clock != CLOCK_MONOTONIC) return result;
  // The first reading is the origin; the clock is shared by every thread of the process.
  static std::int64_t origin = nanoseconds(*out);
  const std::int64_t scaled = origin + std::int64_t(double(nanoseconds(*out) - origin) * rate);
  out->tv_sec = time_t(scaled / 1000000000);
  out->tv_nsec = long(scaled % 1000000000);
  return result;
}
