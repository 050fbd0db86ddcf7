// Loaded with LD_PRELOAD into the demo by sync.sh: keeps, in CLOCK_MONOTONIC nanoseconds, the
// clock's origin the program was given (the sound component's report of when the soundtrack's
// first sample is heard, caught where the program looks the operation up), every clock reading
// made by the program's own code (a frame's reading comes just before its drawing) and every
// return from SDL_GL_SwapBuffers, and writes them to the file named by LUMATIDE_SYNC_LOG as the
// process ends: "origin <ns>", then "c <ns>" and "s <ns>" lines in time order.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../preload/program_code.h"

namespace {

pid_t program_pid;
long long origin_ns = -1;
constexpr int max_events = 1 << 20;
long long event_ns[max_events];
char event_kind[max_events];
int events;

void record(char kind, long long ns) {
  if (events < max_events) {
    event_kind[events] = kind;
    event_ns[events++] = ns;
  }
}

using HeardAt = long long (*)(int, long long);
HeardAt real_heard_at;

long long logged_heard_at(int channel, long long frame) {
  const long long at = real_heard_at(channel, frame);
  if (frame == 0 && origin_ns < 0) origin_ns = at;
  return at;
}

__attribute__((constructor)) void on_load() {
  preload::find_program();
  program_pid = getpid();
}

__attribute__((destructor)) void on_exit() {
  if (getpid() != program_pid) return;
  const char* path = getenv("LUMATIDE_SYNC_LOG");
  FILE* out = path ? fopen(path, "w") : nullptr;
  if (out == nullptr) return;
  fprintf(out, "origin %lld\n", origin_ns);
  for (int i = 0; i < events; ++i) fprintf(out, "%c %lld\n", event_kind[i], event_ns[i]);
  fclose(out);
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out) noexcept {
  const int result = preload::real_clock_gettime()(clock, out);
  if (clock == CLOCK_MONOTONIC &&
      preload::in_program(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))))
    record('c', out->tv_sec * 1000000000LL + out->tv_nsec);
  return result;
}

extern "C" void SDL_GL_SwapBuffers() {
  static auto real = preload::next_definition<void (*)()>("SDL_GL_SwapBuffers");
  real();
  record('s', preload::monotonic_ns());
}

// The program finds the component's operations with dlsym.
extern "C" void* dlsym(void* handle, const char* name) noexcept {
  using Dlsym = void* (*)(void*, const char*);
  static const Dlsym real = [] {
    Dlsym found = reinterpret_cast<Dlsym>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34"));
    return found ? found : reinterpret_cast<Dlsym>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
  }();
  void* found = real(handle, name);
  if (found != nullptr && strcmp(name, "lumatide_fsound_heard_at") == 0) {
    real_heard_at = reinterpret_cast<HeardAt>(found);
    return reinterpret_cast<void*>(logged_heard_at);
  }
  return found;
}
