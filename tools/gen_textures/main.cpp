// gen_textures OUTPUT_DIR [NAME...]
// Paints the demo's textures and writes them as JPEG files into OUTPUT_DIR (all of them, or only
// the named ones). Files are spread over the machine's cores; the output is byte-identical
// on every run. Prints the time each file and the whole set took.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jpeg_write.h"
#include "texture_set.h"

namespace {
using Clock = std::chrono::steady_clock;

struct Job {
  const TextureRecipe* recipe;
  double seconds = 0;
  bool ok = false;
};

void run_job(Job& job, const std::string& dir) {
  auto start = Clock::now();
  Image img = make_image(job.recipe->size, job.recipe->size);
  job.recipe->make(img);
  std::string path = dir + "/" + job.recipe->file;
  job.ok = write_jpeg(path.c_str(), img, job.recipe->quality, job.recipe->full_chroma);
  job.seconds = std::chrono::duration<double>(Clock::now() - start).count();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_textures OUTPUT_DIR [NAME...]\n");
    return 2;
  }
  std::string dir = argv[1];
  std::vector<Job> jobs;
  for (const TextureRecipe& recipe : texture_recipes()) {
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted |= std::strcmp(argv[i], recipe.file) == 0;
    if (wanted) jobs.push_back({&recipe});
  }
  if (jobs.empty()) {
    std::fprintf(stderr, "gen_textures: no texture of that name\n");
    return 2;
  }

  auto start = Clock::now();
  std::atomic<size_t> next{0};
  unsigned workers =
      std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), unsigned(jobs.size())));
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (size_t i = next++; i < jobs.size(); i = next++) run_job(jobs[i], dir);
    });
  for (std::thread& t : pool) t.join();
  double total = std::chrono::duration<double>(Clock::now() - start).count();

  bool ok = true;
  for (const Job& job : jobs) {
    std::printf("  %-14s %4dx%-4d %6.3f s%s\n", job.recipe->file, job.recipe->size,
                job.recipe->size, job.seconds, job.ok ? "" : "  WRITE FAILED");
    ok &= job.ok;
  }
  std::printf("gen_textures: %zu textures in %.2f s on %u threads\n", jobs.size(), total, workers);
  return ok ? 0 : 1;
}
