/*
 * Takes a drawn frame from OpenGL to its final form: pixels are read back bottom row first, then
 * either hashed into a checksum line or reordered to RGB, encoded as PNG and written out. File
 * writes go through one path that registers a temporary name with leftovers.h, fills the file,
 * closes it, renames it and releases the slot, in that order. The checks on paths and folders can
 * run beforehand, so that a bad destination is reported early.
 */
#include "output.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "leftovers.h"
#include "png_write.h"

namespace {

// "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Returns false so that callers can report and return in one statement. The error is a parameter
// because later calls may change errno.
bool fail(const char* what, const std::string& path, int error) {
  fprintf(stderr, "%s %s: %s\n", what, path.c_str(), strerror(error));
  return false;
}

}  // namespace

void read_frame_bgra(unsigned char* bgra) {
  glReadPixels(0, 0, frame_width, frame_height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
}

void bgra_to_rgb(const unsigned char* bgra, unsigned char* rgb, bool top_down) {
  for (int y = 0; y < frame_height; ++y) {
    // With top_down, output row 0 comes from input row frame_height - 1. The size_t cast keeps the
    // offset from being computed in int.
    const unsigned char* in = bgra + size_t(top_down ? frame_height - 1 - y : y) * frame_width * 4;
    unsigned char* out = rgb + size_t(y) * frame_width * 3;
    for (int x = 0; x < frame_width; ++x, in += 4, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

std::uint64_t frame_checksum(const unsigned char* bgra) {
  std::uint64_t hash = 14695981039346656037ull;
  // Rows run from last to first because the buffer starts at the bottom; bytes 2, 1, 0 are red,
  // green and blue, and alpha is left out.
  for (int y = frame_height - 1; y >= 0; --y) {
    const unsigned char* in = bgra + size_t(y) * frame_width * 4;
    for (int x = 0; x < frame_width; ++x, in += 4)
      for (int c : {2, 1, 0}) hash = (hash ^ in[c]) * 1099511628211ull;
  }
  return hash;
}

std::string checksum_line(long index, std::uint64_t checksum) {
  char line[40];
  snprintf(line, sizeof line, "%06ld %016llx\n", index, static_cast<unsigned long long>(checksum));
  return line;
}

std::string temporary_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  const size_t dot = name.find_last_of('.');
  // A leading dot alone is no extension. For process 42, "out/a.png" becomes
  // "out/.a.png.part-42.png", the pattern remove_temporaries_of looks for.
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  return folder + "." + name + ".part-" + std::to_string(getpid()) + extension;
}

bool write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so the caller is given one to report.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool is_device(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool write_whole_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  // A device or a pipe is written into, never replaced.
  const bool device = is_device(path);
  if (device) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot write", path, errno);
    const bool written = write_all(fd, bytes.data(), bytes.size());
    // Saved before close, which may overwrite it; a failed write is reported ahead of a failed
    // close.
    const int error = errno;
    if (close(fd) != 0 && written) return fail("cannot write", path, errno);
    return written || fail("cannot write", path, error);
  }
  // The temporary file is removed should the process end before it is renamed into place.
  const std::string temporary = temporary_name(path);
  // Held before the file exists, so a signal just after open still finds the name. With -1 the
  // write goes on unwatched.
  const int slot = hold_temporary(temporary);
  if (slot == -2) return false;  // ending: no new file
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int error = errno;
  // A signal handler may have passed the slot before open created the file, so this thread checks
  // again and removes it below.
  bool ok = fd >= 0 && !ending();
  if (ok && !write_all(fd, bytes.data(), bytes.size())) ok = false, error = errno;
  // Closing can report a delayed write error, so it comes before the rename.
  if (fd >= 0 && close(fd) != 0 && ok) ok = false, error = errno;
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) ok = false, error = errno;
  if (!ok && fd >= 0) unlink(temporary.c_str());
  release_temporary(slot);
  if (ok) return true;
  return ending() ? false : fail("cannot write", path, error);  // ending: the signal says why
}

bool write_png_file(const std::string& path, int width, int height, const unsigned char* rgb,
                    bool bottom_up, int level) {
  std::vector<unsigned char> bytes;
  if (!encode_png(bytes, width, height, rgb, bottom_up, level))
    return fail("cannot encode", path, ENOMEM);
  return write_whole_file(path, bytes);
}

bool can_write_file(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return fail("cannot write", path, EISDIR);
  if (is_device(path)) return true;
  const std::string folder = folder_of(path);
  if (stat(folder.c_str(), &info) != 0) return fail("cannot write into", folder, errno);
  if (!S_ISDIR(info.st_mode)) return fail("cannot write into", folder, ENOTDIR);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return fail("cannot write into", folder, errno);
  return true;
}

bool make_folder(const std::string& path) {
  // Starts at 1 so that a leading slash makes no empty part: "/a/b" tries "/a", then "/a/b".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    struct stat info;
    if (stat(part.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return fail("cannot create", path, ENOTDIR);
      continue;
    }
    // Another process may create the folder between stat and mkdir, hence EEXIST is accepted.
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      return fail("cannot create", part, errno);
  }
  if (access(path.c_str(), W_OK | X_OK) != 0) return fail("cannot write into", path, errno);
  return true;
}
