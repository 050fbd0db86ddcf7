#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "host/offscreen.h"
#include "host/startup.h"
#include "host/timeline.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/screen.h"

namespace {

// The headless context with the program's start-up done once (textures from the run directory
// when they have been built; the blob's cost does not depend on them).
bool demo_ready() {
  static const bool ready = [] {
    if (!offscreen_open()) return false;
    if (chdir(LUMATIDE_BENCH_DATA_DIR) != 0) return false;
    set_default_projection(screen_width, screen_height);
    build_assets();
    return true;
  }();
  return ready;
}

// Scene times of successive frames at about 60 frames a second, through the wobbling part.
float next_time(float t) {
  t += static_cast<float>(patterns_per_second / 60);
  return t >= 4 ? t - 4 : t;
}

// One whole frame, drawn and finished on llvmpipe: displacement, two blob passes, the point
// streak, zoom blur, glow, flash and tile.
void BM_jelly_blob_frame(benchmark::State& state) {
  if (!demo_ready()) {
    state.SkipWithError("no OpenGL context or data directory");
    return;
  }
  float t = 0.3f;
  for (auto _ : state) {
    glPushAttrib(all_attrib_bits);
    scene_jelly_blob(t);
    glPopAttrib();
    glFinish();
    t = next_time(t);
  }
}
BENCHMARK(BM_jelly_blob_frame)->Unit(benchmark::kMillisecond);

// The CPU side alone: the frame's commands are compiled into a display list instead of being
// drawn, so the time is the displacement, the normals and the immediate-mode submission.
void BM_jelly_blob_submission(benchmark::State& state) {
  if (!demo_ready()) {
    state.SkipWithError("no OpenGL context or data directory");
    return;
  }
  const GLuint list = glGenLists(1);
  float t = 0.3f;
  for (auto _ : state) {
    glNewList(list, GL_COMPILE);
    scene_jelly_blob(t);
    glEndList();
    t = next_time(t);
  }
  glDeleteLists(list, 1);
  state.SetItemsProcessed(state.iterations() * 2 * 6228);
}
BENCHMARK(BM_jelly_blob_submission)->Unit(benchmark::kMillisecond);

}  // namespace
