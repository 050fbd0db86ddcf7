#include "png_out.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "png_write.h"

namespace {

struct Job {
  unsigned char* buffer;
  std::string path;
};

std::mutex mutex;
std::condition_variable changed;
std::vector<std::unique_ptr<unsigned char[]>> buffers;
std::vector<unsigned char*> free_buffers;
std::deque<Job> jobs;
std::vector<std::thread> workers;
bool closing = false;
long written = 0, failed = 0;
int pool_width, pool_height, pool_level;

void work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [] { return closing || !jobs.empty(); });
      if (jobs.empty()) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    const bool ok =
        write_png(job.path.c_str(), pool_width, pool_height, job.buffer, true, pool_level);
    {
      std::lock_guard<std::mutex> lock(mutex);
      ok ? ++written : ++failed;
      if (!ok) fprintf(stderr, "cannot write %s\n", job.path.c_str());
      free_buffers.push_back(job.buffer);
    }
    changed.notify_all();
  }
}

}  // namespace

void png_pool_start(int threads, int width, int height, int level) {
  pool_width = width, pool_height = height, pool_level = level;
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads + 2; ++i) {
    buffers.emplace_back(new unsigned char[size_t(width) * height * 3]);
    free_buffers.push_back(buffers.back().get());
  }
  for (int i = 0; i < threads; ++i) workers.emplace_back(work);
}

unsigned char* png_pool_take_buffer() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [] { return !free_buffers.empty(); });
  unsigned char* buffer = free_buffers.back();
  free_buffers.pop_back();
  return buffer;
}

void png_pool_submit(unsigned char* buffer, const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back({buffer, path});
  }
  changed.notify_all();
}

long png_pool_finish() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
  }
  changed.notify_all();
  for (std::thread& worker : workers) worker.join();
  workers.clear();
  return written;
}
