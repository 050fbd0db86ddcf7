#include "host/thread_limit.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// llvmpipe's threads besides the rasteriser's pairs (its shader cache queue), and the short-lived
// processes libraries start on the way (SDL runs dbus-launch).
constexpr long driver_threads = 1;
constexpr long spare_processes = 2;

// A number after `key` in /proc/PID/status (the first of several), or -1.
long status_field(const char* path, const char* key, bool hex = false) {
  FILE* file = fopen(path, "re");
  if (file == nullptr) return -1;
  char line[256];
  long value = -1;
  const size_t length = strlen(key);
  while (fgets(line, sizeof line, file) != nullptr) {
    if (strncmp(line, key, length) != 0) continue;
    value = long(strtoull(line + length, nullptr, hex ? 16 : 10));
    break;
  }
  fclose(file);
  return value;
}

// The kernel does not hold the init user, or a process with CAP_SYS_ADMIN or CAP_SYS_RESOURCE,
// to the limit.
bool limit_applies() {
  if (getuid() == 0) return false;
  const long effective = status_field("/proc/self/status", "CapEff:", true);
  constexpr long sys_admin = 1L << 21, sys_resource = 1L << 24;
  return effective < 0 || (effective & (sys_admin | sys_resource)) == 0;
}

// Threads on the whole system (the fourth field of /proc/loadavg, after the slash), or -1.
long threads_on_the_system() {
  FILE* file = fopen("/proc/loadavg", "re");
  if (file == nullptr) return -1;
  long total = -1;
  if (fscanf(file, "%*f %*f %*f %*d/%ld", &total) != 1) total = -1;
  fclose(file);
  return total;
}

// What the limit counts: the threads of every process whose real user is `user`.
long threads_of_user(uid_t user) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  long total = 0;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char path[300];
    snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
    if (status_field(path, "Uid:") != long(user)) continue;
    total += std::max(1L, status_field(path, "Threads:"));
  }
  closedir(proc);
  return total;
}

}  // namespace

void fit_driver_threads_to_limit(int other_threads) {
  if (getenv("LP_NUM_THREADS") != nullptr) return;
  rlimit limit;
  if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  if (!limit_applies()) return;
  const long cpus = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  const long reserve = driver_threads + spare_processes + other_threads;
  const long allowed = long(std::min<rlim_t>(limit.rlim_cur, 1L << 30));
  // A limit above every thread on the system and the driver's own is not near: no need to count
  // the user's.
  const long system = threads_on_the_system();
  if (system > 0 && allowed >= system + reserve + 2 * cpus) return;
  const long used = threads_of_user(getuid());
  if (used < 0) return;
  const long threads = std::clamp((allowed - used - reserve) / 2, 0L, cpus);
  if (threads >= cpus) return;
  char value[16];
  snprintf(value, sizeof value, "%ld", threads);
  setenv("LP_NUM_THREADS", value, 1);
}
