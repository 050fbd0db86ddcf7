#include "host/shared_contexts.h"

#include <GL/glx.h>
#include <pthread.h>

#include <atomic>

namespace {

constexpr int max_threads = 8;

struct Worker {
  int index;
  bool done_here;  // its work ran on the calling thread, or is still to run there
};
Worker workers[max_threads];
int worker_count;
void (*worker_work)(int);
std::atomic<int> running;

Display* display;
GLXDrawable drawable;
GLXContext shared;
GLXFBConfig config;

// While the workers make their contexts, an X error (a refused context or config) must fail
// that one call, which then falls back to the calling thread, rather than end the process
// through Xlib's default handler.
int (*saved_error_handler)(Display*, XErrorEvent*);
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

// Each thread makes its own context: making one costs as much as a good part of the work, and
// this way the making runs beside the main thread too. The contexts are kept for the life of
// the process, as every other start-up object is.
void* run_worker(void* argument) {
  Worker* worker = static_cast<Worker*>(argument);
  const GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, shared, True);
  if (context != nullptr && glXMakeContextCurrent(display, drawable, drawable, context)) {
    worker_work(worker->index);
    glFinish();
    glXMakeContextCurrent(display, None, None, nullptr);
  } else {
    worker->done_here = true;  // wait_shared_context_threads does it
  }
  running.fetch_sub(1);
  running.notify_all();
  return nullptr;
}

}  // namespace

bool start_shared_context_threads(int count, void (*work)(int)) {
  display = glXGetCurrentDisplay();
  shared = glXGetCurrentContext();
  // The workers make their contexts current on the window too (they draw nothing into it).
  drawable = glXGetCurrentDrawable();
  if (display == nullptr || shared == nullptr || drawable == None || count < 1) return false;
  int config_id = 0, screen = 0;
  if (glXQueryContext(display, shared, GLX_FBCONFIG_ID, &config_id) != Success ||
      glXQueryContext(display, shared, GLX_SCREEN, &screen) != Success)
    return false;
  const int attributes[] = {GLX_FBCONFIG_ID, config_id, None};
  int found = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &found);
  if (configs == nullptr) return false;
  if (found > 0) config = configs[0];
  XFree(configs);
  if (found < 1) return false;
  worker_count = count < max_threads ? count : max_threads;
  worker_work = work;
  saved_error_handler = XSetErrorHandler(ignore_x_error);
  pthread_attr_t detached;
  pthread_attr_init(&detached);
  pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
  for (int k = 0; k < worker_count; ++k) {
    workers[k] = {k, false};
    running.fetch_add(1);
    pthread_t thread;
    if (pthread_create(&thread, &detached, run_worker, &workers[k]) != 0) {
      running.fetch_sub(1);
      workers[k].done_here = true;
    }
  }
  pthread_attr_destroy(&detached);
  return true;
}

void wait_shared_context_threads() {
  for (int left = running.load(); left > 0; left = running.load()) running.wait(left);
  if (worker_count > 0) {
    XSync(display, False);  // errors of the workers' requests arrive before the handler goes
    XSetErrorHandler(saved_error_handler);
  }
  for (int k = 0; k < worker_count; ++k)
    if (workers[k].done_here) worker_work(k);
  worker_count = 0;
}
