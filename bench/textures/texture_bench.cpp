// Cost of painting each texture (no JPEG coding), and of the whole set on one thread: the
// build generates the set across all cores and must stay well under ten seconds on two.
#include <benchmark/benchmark.h>

#include <string>

#include "texture_set.h"

namespace {

void paint(const TextureSpec& spec) {
  Image img = make_image(spec.size, spec.size);
  spec.make(img);
  benchmark::DoNotOptimize(img.pixels.data());
}

void BM_WholeSetOneThread(benchmark::State& state) {
  for (auto _ : state)
    for (const TextureSpec& spec : texture_specs()) paint(spec);
}
BENCHMARK(BM_WholeSetOneThread)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool registered = [] {
  for (const TextureSpec& spec : texture_specs())
    benchmark::RegisterBenchmark(("BM_Texture/" + std::string(spec.name)).c_str(),
                                 [&spec](benchmark::State& state) {
                                   for (auto _ : state) paint(spec);
                                 })
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
