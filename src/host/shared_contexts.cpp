#include "host/shared_contexts.h"

#include <GL/glx.h>
#include <pthread.h>

#include <atomic>

namespace {

constexpr int max_threads = 8;

struct Worker {
  GLXContext context;
  int index;
  void (*work)(int);
};
Worker workers[max_threads];
int worker_count;
std::atomic<int> running;

Display* display;
GLXDrawable drawable;

void* run_worker(void* argument) {
  Worker* worker = static_cast<Worker*>(argument);
  if (glXMakeContextCurrent(display, drawable, drawable, worker->context)) {
    worker->work(worker->index);
    glFinish();
    glXMakeContextCurrent(display, None, None, nullptr);
  }
  running.fetch_sub(1);
  running.notify_all();
  return nullptr;
}

}  // namespace

bool start_shared_context_threads(int count, void (*work)(int)) {
  display = glXGetCurrentDisplay();
  const GLXContext shared = glXGetCurrentContext();
  // The workers make their contexts current on the window too (they draw nothing into it).
  drawable = glXGetCurrentDrawable();
  if (display == nullptr || shared == nullptr || drawable == None || count < 1) return false;
  if (count > max_threads) count = max_threads;
  int config_id = 0, screen = 0;
  if (glXQueryContext(display, shared, GLX_FBCONFIG_ID, &config_id) != Success ||
      glXQueryContext(display, shared, GLX_SCREEN, &screen) != Success)
    return false;
  const int attributes[] = {GLX_FBCONFIG_ID, config_id, None};
  int found = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &found);
  if (configs == nullptr || found < 1) return false;
  for (worker_count = 0; worker_count < count; ++worker_count) {
    Worker& worker = workers[worker_count];
    worker.context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, shared, True);
    if (worker.context == nullptr) break;
    worker.index = worker_count;
    worker.work = work;
  }
  XFree(configs);
  if (worker_count < count) {
    for (int k = 0; k < worker_count; ++k) glXDestroyContext(display, workers[k].context);
    worker_count = 0;
    return false;
  }
  for (int k = 0; k < count; ++k) {
    running.fetch_add(1);
    pthread_t thread;
    pthread_attr_t detached;
    pthread_attr_init(&detached);
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    const bool started = pthread_create(&thread, &detached, run_worker, &workers[k]) == 0;
    pthread_attr_destroy(&detached);
    if (!started) {
      running.fetch_sub(1);
      work(k);
    }
  }
  return true;
}

void wait_shared_context_threads() {
  for (int left = running.load(); left > 0; left = running.load()) running.wait(left);
}
