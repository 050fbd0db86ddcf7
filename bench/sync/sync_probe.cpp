// Loaded with LD_PRELOAD into the demo by sync.sh: keeps, in CLOCK_MONOTONIC nanoseconds, the
// clock's origin the program was given (the sound component's report of when the soundtrack's
// first sample is heard, caught where the program looks the operation up), every clock reading
// made by the program's own code (a frame's reading comes just before its drawing) and every
// return from SDL_GL_SwapBuffers, and writes them to the file named by LUMATIDE_SYNC_LOG as the
// process ends: "origin <ns>", then "c <ns>" and "s <ns>" lines in time order, and "e <ns>",
// the moment it ends (after SDL_Quit, as exit runs the libraries' destructors).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../preload/program_code.h"

namespace {

pid_t program_pid;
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

__attribute__((constructor)) void on_load() {
  preload::find_program();
  program_pid = getpid();
}

__attribute__((destructor)) void on_exit() {
  if (getpid() != program_pid) return;
  const char* path = getenv("LUMATIDE_SYNC_LOG");
  FILE* out = path ? fopen(path, "w") : nullptr;
  if (out == nullptr) return;
  fprintf(out, "origin %lld\n", preload::heard_origin_ns);
  for (int i = 0; i < events; ++i) fprintf(out, "%c %lld\n", event_kind[i], event_ns[i]);
  fprintf(out, "e %lld\n", preload::monotonic_ns());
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
