// Loaded with LD_PRELOAD into the real program: finds a thread other than the main one that
// still holds a GL context when the process ends, the state in which the libraries' destructors
// can pull the GL library out from under it (a crash instead of the status exit() was given).
//   LUMATIDE_HOLD_CONTEXT_MS=N  each such thread, once its context is current, first sleeps
//                               for a pseudo-random 0 to N ms, so that an exit on the main
//                               thread meets it holding the context far more often than by
//                               chance.
// At exit, after the program's own exit handlers, a thread found holding one is reported on
// standard error ("context_at_exit: N threads hold a GL context at exit") and the process ends
// with status 98 instead.
#include <GL/glx.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> holders;
thread_local bool holding;

bool on_main_thread() {
  return syscall(SYS_gettid) == getpid();
}

void check_at_exit() {
  const int count = holders.load();
  if (count == 0) return;
  fprintf(stderr, "context_at_exit: %d threads hold a GL context at exit\n", count);
  fflush(stderr);
  _exit(98);
}

// Registered before the program runs, so it runs after every exit handler the program sets.
__attribute__((constructor)) void set_exit_check() {
  atexit(check_at_exit);
}

unsigned pseudo_random() {
  static std::atomic<unsigned> state{unsigned(getpid()) * 2654435761u};
  unsigned next = state.load() * 1103515245u + 12345u;
  state.store(next);
  return next >> 8;
}

}  // namespace

extern "C" Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                                      GLXContext context) {
  using Real = Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glXMakeContextCurrent"));
  const bool made = real(display, draw, read, context);
  if (on_main_thread() || !made) return made;
  if (context != nullptr && !holding) {
    holding = true;
    holders.fetch_add(1);
    if (const char* hold = getenv("LUMATIDE_HOLD_CONTEXT_MS")) {
      const unsigned ms = unsigned(atoi(hold));
      if (ms > 0) usleep(useconds_t(pseudo_random() % (ms * 1000)));
    }
  } else if (context == nullptr && holding) {
    holding = false;
    holders.fetch_sub(1);
  }
  return made;
}
