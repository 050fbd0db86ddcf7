#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "assets/generators.h"
#include "assets/meshes.h"
#include "assets/textures.h"
#include "host/offscreen.h"
#include "toolkit/screen.h"

namespace {

// Once per frame in the smoke-sphere scene: 65536 pixels.
void BM_render_plasma(benchmark::State& state) {
  // Built once here, so that the table cost, timed separately below, does not count towards the
  // plasma.
  build_tables(11.4f);
  static unsigned char image[256 * 256 * 3];
  float t = 2.0f;
  for (auto _ : state) {
    render_plasma(image, t);
    benchmark::DoNotOptimize(image);
    t += 1.0f / 420;
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_render_plasma);

// Once per draw_grain call: 16384 pixels.
void BM_fill_noise(benchmark::State& state) {
  for (auto _ : state) {
    fill_noise(0.3f);
    benchmark::DoNotOptimize(image_scratch);
  }
  state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_fill_noise);

// Once at start-up.
void BM_build_tables(benchmark::State& state) {
  for (auto _ : state) {
    build_tables(11.4f);
    benchmark::DoNotOptimize(radial_field);
  }
}
BENCHMARK(BM_build_tables)->Unit(benchmark::kMillisecond);

// Decoding every texture file of the run directory's data (built by the textures target).
void BM_decode_texture_set(benchmark::State& state) {
  long pixels = 0;
  for (auto _ : state) {
    for (const TextureFile& row : texture_files) {
      const std::string path = std::string(LUMATIDE_BENCH_DATA_DIR) + "/" + row.file;
      int width = 0, height = 0;
      unsigned char* image = read_jpeg_rgb(path.c_str(), &width, &height);
      if (image == nullptr) {
        state.SkipWithError("texture files missing: build the textures target");
        return;
      }
      pixels += long(width) * height;
      free(image);
    }
  }
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_decode_texture_set)->Unit(benchmark::kMillisecond);

// Compiling the mesh display lists and random_dirs in the headless context.
void BM_build_meshes(benchmark::State& state) {
  if (!offscreen_open()) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  for (auto _ : state) {
    build_meshes();
    glFinish();
  }
}
BENCHMARK(BM_build_meshes)->Unit(benchmark::kMillisecond);

}  // namespace
