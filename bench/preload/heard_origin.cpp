// For the probes that benchmarks preload into the demo: catches the clock's origin the program
// is given, the sound component's report of when the soundtrack's first sample is heard, where
// the program looks the component's operation up (dlsym). Linked into each probe that needs it.
#include <dlfcn.h>

#include <cstring>

#include "program_code.h"

namespace {

using HeardAt = long long (*)(int, long long);
HeardAt real_heard_at;

long long caught_heard_at(int channel, long long frame) {
  const long long at = real_heard_at(channel, frame);
  if (frame == 0 && preload::heard_origin_ns < 0) preload::heard_origin_ns = at;
  return at;
}

}  // namespace

extern "C" void* dlsym(void* handle, const char* name) noexcept {
  using Dlsym = void* (*)(void*, const char*);
  static const Dlsym real = [] {
    const auto found = reinterpret_cast<Dlsym>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34"));
    return found ? found : reinterpret_cast<Dlsym>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
  }();
  void* found = real(handle, name);
  if (found != nullptr && strcmp(name, "lumatide_fsound_heard_at") == 0) {
    real_heard_at = reinterpret_cast<HeardAt>(found);
    return reinterpret_cast<void*>(caught_heard_at);
  }
  return found;
}
