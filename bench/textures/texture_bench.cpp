// Cost of painting each texture (no JPEG coding), and of the whole set on one thread: the
// build generates the set across all cores and must stay well under ten seconds on two.
#include <benchmark/benchmark.h>

#include <string>

#include "texture_set.h"

namespace {

void paint(const TextureRecipe& recipe) {
  Image img = make_image(recipe.size, recipe.size);
  recipe.make(img);
  benchmark::DoNotOptimize(img.pixels.data());
}

void BM_WholeSetOneThread(benchmark::State& state) {
  for (auto _ : state)
    for (const TextureRecipe& recipe : texture_recipes()) paint(recipe);
}
BENCHMARK(BM_WholeSetOneThread)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool registered = [] {
  for (const TextureRecipe& recipe : texture_recipes())
    benchmark::RegisterBenchmark(("BM_Texture/" + std::string(recipe.file)).c_str(),
                                 [&recipe](benchmark::State& state) {
                                   for (auto _ : state) paint(recipe);
                                 })
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
