#include "host/shared_contexts.h"

#include <GL/glx.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>

namespace {

constexpr int max_threads = 8;

struct Worker {
  int index;
  bool started;    // a thread runs it and is still to be joined
  bool done_here;  // its work ran on the calling thread, or is still to run there
  pthread_t thread;
};
Worker workers[max_threads];
int worker_count;
void (*worker_work)(int);
pthread_t starter;  // the thread that started the workers
// Set when the process ends during start-up: a worker that has not made its context yet then
// makes none and does no work.
std::atomic<bool> stopping;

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
  if (stopping.load()) return nullptr;
  const GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, shared, True);
  if (context != nullptr && glXMakeContextCurrent(display, drawable, drawable, context)) {
    worker_work(worker->index);
    glFinish();
    glXMakeContextCurrent(display, None, None, nullptr);
  } else {
    worker->done_here = true;  // wait_shared_context_threads does it
  }
  return nullptr;
}

void join_workers() {
  for (int k = 0; k < worker_count; ++k) {
    if (!workers[k].started) continue;
    pthread_join(workers[k].thread, nullptr);
    workers[k].started = false;
  }
}

// exit() while the workers run (an undecodable texture ends the process during start-up):
// they are stopped and joined before the libraries' destructors run, so that none is inside
// the GL library, or holds a context, while it is taken down. Only on the thread that started
// them; their own work never waits for that thread.
void stop_workers_at_exit() {
  if (worker_count == 0 || !pthread_equal(pthread_self(), starter)) return;
  stopping.store(true);
  join_workers();
  worker_count = 0;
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
  static bool exit_handler_set = false;
  if (!exit_handler_set) exit_handler_set = atexit(stop_workers_at_exit) == 0;
  worker_count = count < max_threads ? count : max_threads;
  worker_work = work;
  starter = pthread_self();
  stopping.store(false);
  saved_error_handler = XSetErrorHandler(ignore_x_error);
  for (int k = 0; k < worker_count; ++k) {
    workers[k] = {k, false, false, {}};
    if (pthread_create(&workers[k].thread, nullptr, run_worker, &workers[k]) == 0)
      workers[k].started = true;
    else
      workers[k].done_here = true;
  }
  return true;
}

void wait_shared_context_threads() {
  join_workers();
  if (worker_count > 0) {
    XSync(display, False);  // errors of the workers' requests arrive before the handler goes
    XSetErrorHandler(saved_error_handler);
  }
  for (int k = 0; k < worker_count; ++k)
    if (workers[k].done_here) worker_work(k);
  worker_count = 0;
}
