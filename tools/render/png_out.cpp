#include "png_out.h"

#include <png.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

bool write_png_level(const char* path, int width, int height, const unsigned char* rgb, int level) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path, "wb"), fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The adaptive filter choice costs more than it saves at fast levels; "up" alone suits the
  // smooth gradients and flat areas of the frames.
  png_set_compression_level(png, level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, level <= 3 ? PNG_FILTER_UP : PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, rgb + static_cast<size_t>(height - 1 - y) * width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(file.release()) == 0;
}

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
        write_png_level(job.path.c_str(), pool_width, pool_height, job.buffer, pool_level);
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
