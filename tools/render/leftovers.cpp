#include "leftovers.h"

#include <dirent.h>
#include <limits.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Fixed tables, so that the signal handler only reads memory and makes async-signal-safe calls.
// A slot's state: free, being filled, or held (its path complete).
enum : int { free_slot, filling, held };

constexpr int temporary_slots = 128;  // a file per PNG encoder thread and the video, with room
struct Temporary {
  std::atomic<int> state{free_slot};
  char path[PATH_MAX];
};
Temporary temporaries[temporary_slots];

constexpr int child_slots = 80;  // ffmpeg and up to 64 workers
struct Child {
  std::atomic<pid_t> pid{0};
  bool at_once;
};
Child children[child_slots];

std::atomic<bool> process_ending{false};

void remove_held_temporaries() {
  for (Temporary& temporary : temporaries)
    if (temporary.state.load() == held) unlink(temporary.path);
}

// Ends the children: ffmpeg killed, the workers sent `signal`; then waits for them, up to two
// seconds for the workers, before killing any that are left.
void end_children(int signal) {
  for (Child& child : children) {
    const pid_t pid = child.pid.load();
    if (pid > 0) kill(pid, child.at_once ? SIGKILL : signal);
  }
  const timespec step = {0, 10 * 1000 * 1000};
  for (int round = 0; round <= 200; ++round) {
    bool waiting = false;
    for (Child& child : children) {
      const pid_t pid = child.pid.load();
      if (pid <= 0) continue;
      if (round == 200) kill(pid, SIGKILL);
      // Reaped here or by another thread: either way it has ended.
      const pid_t got = waitpid(pid, nullptr, round == 200 || child.at_once ? 0 : WNOHANG);
      if (got == pid || (got < 0 && errno != EINTR))
        child.pid.store(0);
      else
        waiting = true;
    }
    if (!waiting) break;
    nanosleep(&step, nullptr);
  }
}

void on_signal(int signal) {
  const int saved_errno = errno;
  process_ending.store(true);
  // The children first: the file ffmpeg writes is removed only once it no longer writes it.
  end_children(signal);
  remove_held_temporaries();
  // End as the signal would have: its default action, now unblocked.
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  errno = saved_errno;
}

}  // namespace

void remove_leftovers_on_signals() {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous;
    // A signal ignored when the renderer was started (nohup, a background job) stays ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int hold_temporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < temporary_slots; ++slot) {
    int expected = free_slot;
    if (!temporaries[slot].state.compare_exchange_strong(expected, filling)) continue;
    memcpy(temporaries[slot].path, path.c_str(), path.size() + 1);
    temporaries[slot].state.store(held);
    // Seen by a handler that has begun (the slot then may or may not have been read): the
    // caller is told not to create the file.
    if (process_ending.load()) {
      temporaries[slot].state.store(free_slot);
      return -2;
    }
    return slot;
  }
  return -1;
}

void release_temporary(int slot) {
  if (slot >= 0) temporaries[slot].state.store(free_slot);
}

bool ending() {
  return process_ending.load();
}

// Children are held and released by the thread that starts and waits for them.
void hold_child(pid_t pid, bool at_once) {
  for (Child& child : children) {
    if (child.pid.load() != 0) continue;
    child.at_once = at_once;
    child.pid.store(pid);
    return;
  }
}

void release_child(pid_t pid) {
  for (Child& child : children) {
    pid_t expected = pid;
    child.pid.compare_exchange_strong(expected, 0);
  }
}

void exit_without_leftovers(int status) {
  process_ending.store(true);
  end_children(SIGTERM);
  remove_held_temporaries();
  _exit(status);
}

int remove_temporaries_of(const std::string& folder, pid_t pid) {
  // temporary_name: "." + name + ".part-" + pid, then the extension, if any.
  const std::string mark = ".part-" + std::to_string(pid);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const size_t at = name.find(mark);
    if (name[0] != '.' || at == std::string::npos) continue;
    const size_t after = at + mark.size();
    if (after < name.size() && name[after] != '.') continue;  // another pid that begins alike
    if (unlink((folder + "/" + name).c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}
