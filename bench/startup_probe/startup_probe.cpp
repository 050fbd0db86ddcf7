// Start-up probe, loaded with LD_PRELOAD into the real program: prints on standard error the
// milliseconds from its loading (just before main) to the first clock_gettime call made by the
// program's own code: the first frame's, which follows the clock's origin at once (the origin is
// the sound component's report of the first sample heard). With
// LUMATIDE_PROBE_EXIT=1 the process then ends at once (status 0). With LUMATIDE_PROBE_STEPS=1
// it also prints the time of each start-up step it can see from outside: SDL's video start,
// the window and context, the first display list (meshes), the first JPEG file (textures).
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../preload/program_code.h"

namespace {

timespec loaded_at;

double elapsed_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - loaded_at.tv_sec) * 1e3 + (now.tv_nsec - loaded_at.tv_nsec) * 1e-6;
}

void step(const char* what) {
  static const bool wanted = [] {
    const char* steps = getenv("LUMATIDE_PROBE_STEPS");
    return steps && steps[0] == '1';
  }();
  if (wanted) fprintf(stderr, "startup_step_ms %8.3f %s\n", elapsed_ms(), what);
}

using preload::next_definition;

__attribute__((constructor)) void on_load() {
  clock_gettime(CLOCK_MONOTONIC, &loaded_at);
  preload::find_program();
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out) noexcept {
  const int result = preload::real_clock_gettime()(clock, out);
  const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  if (preload::first_read_by_program(caller)) {
    fprintf(stderr, "startup_to_clock_origin_ms %.3f\n", elapsed_ms());
    const char* quit = getenv("LUMATIDE_PROBE_EXIT");
    if (quit && quit[0] == '1') _exit(0);
  }
  return result;
}

extern "C" int SDL_Init(unsigned flags) {
  static auto real = next_definition<int (*)(unsigned)>("SDL_Init");
  step("SDL_Init begins (sound library loaded)");
  const int result = real(flags);
  step("SDL_Init done");
  return result;
}

extern "C" void* SDL_SetVideoMode(int width, int height, int bpp, unsigned flags) {
  static auto real = next_definition<void* (*)(int, int, int, unsigned)>("SDL_SetVideoMode");
  step("SDL_SetVideoMode begins (soundtrack opened)");
  void* result = real(width, height, bpp, flags);
  step("SDL_SetVideoMode done (window and OpenGL context)");
  return result;
}

extern "C" void glNewList(unsigned list, unsigned mode) {
  static auto real = next_definition<void (*)(unsigned, unsigned)>("glNewList");
  static bool first = true;
  if (first) step("first display list (meshes begin)");
  first = false;
  real(list, mode);
}

extern "C" FILE* fopen(const char* path, const char* mode) {
  static auto real = next_definition<FILE* (*)(const char*, const char*)>("fopen");
  static bool first = true;
  const size_t length = path ? strlen(path) : 0;
  if (first && length > 4 && strcmp(path + length - 4, ".jpg") == 0) {
    first = false;
    step("first JPEG opened (meshes and tables done, textures begin)");
  }
  return real(path, mode);
}
