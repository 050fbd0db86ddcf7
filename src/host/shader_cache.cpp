#include "host/shader_cache.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What one run writes is about 1.7 MB (a 1.3 MB index and some sixty entries); 16 MiB leaves
// room for it many times over.
constexpr unsigned long long needed_bytes = 16ull << 20;

bool is_set(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The directory the driver puts its cache directory in, found as Mesa finds it: its own
// variables, then XDG_CACHE_HOME, then ~/.cache of the user's home in the password database.
bool cache_parent(char* path, size_t size) {
  static constexpr const char* variables[] = {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR",
                                              "XDG_CACHE_HOME"};
  for (const char* name : variables) {
    if (is_set(name)) return snprintf(path, size, "%s", getenv(name)) < int(size);
  }
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return false;
  return snprintf(path, size, "%s/.cache", found->pw_dir) < int(size);
}

}  // namespace

void keep_shader_cache_off_a_full_disk() {
  if (is_set("MESA_SHADER_CACHE_DISABLE") || is_set("MESA_GLSL_CACHE_DISABLE")) return;
  char path[4096];
  if (!cache_parent(path, sizeof path)) return;
  // The nearest directory that exists: the driver creates the rest on the same filesystem.
  struct statvfs filesystem;
  while (statvfs(path, &filesystem) != 0) {
    char* slash = strrchr(path, '/');
    if (errno != ENOENT) return;
    if (slash == nullptr) {
      snprintf(path, sizeof path,
               ".");  // a relative name: the driver makes it in the current directory
    } else if (slash == path) {
      slash[1] = '\0';
    } else {
      *slash = '\0';
    }
  }
  // A read-only filesystem refuses the driver's files at once, and it goes without a cache.
  if (filesystem.f_flag & ST_RDONLY) return;
  if (static_cast<unsigned long long>(filesystem.f_bavail) * filesystem.f_frsize >= needed_bytes)
    return;
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}
