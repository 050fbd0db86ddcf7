/*
 * Encodes frames to PNG files on worker threads, with a fixed set of buffers passing between the
 * drawing thread and the workers. A buffer is taken, filled and submitted, and the worker that
 * wrote its file puts it back on the free list. One mutex and one condition variable cover both
 * lists, so changes wake all waiters. The pool is started first and finished last, once per
 * process, as closing is never reset.
 */
#include "png_out.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "output.h"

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
long written = 0;
std::atomic<bool> failed{false};
int pool_level;

void work() {
  std::vector<unsigned char> rgb(frame_rgb_bytes);
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Closing alone does not end a worker: it returns only once the queue is empty, so submitted
      // frames are still handled.
      changed.wait(lock, [] { return closing || !jobs.empty(); });
      if (jobs.empty()) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    bgra_to_rgb(job.buffer, rgb.data(), false);
    // After a failure the remaining jobs are skipped, but their buffers still go back, so
    // png_pool_take_buffer cannot block forever.
    const bool ok = !failed && write_png_file(job.path, frame_width, frame_height, rgb.data(), true,
                                              pool_level);
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (ok)
        ++written;
      else
        failed = true;
      free_buffers.push_back(job.buffer);
    }
    changed.notify_all();
  }
}

}  // namespace

void png_pool_start(int threads, int level) {
  pool_level = level;
  if (threads < 1) threads = 1;
  // Four threads get six buffers: four being encoded and two to draw into or queue.
  for (int i = 0; i < threads + 2; ++i) {
    buffers.emplace_back(new unsigned char[frame_bgra_bytes]);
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

bool png_pool_failed() {
  return failed;
}

long png_pool_finish() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
  }
  changed.notify_all();
  for (std::thread& worker : workers) worker.join();
  workers.clear();
  // The workers have been joined, so the count is read without the lock.
  return written;
}
