// FIFO outputs: SDL's disk driver opens its file with a plain fopen, which waits for a reader
// when the file is a FIFO nobody reads, and writes with a plain blocking fwrite, which waits for
// ever when the reader stops reading. Both are kept from holding the program here.
#include "host/fsound/fifo_output.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

int spare_reader = -1;  // our read end of the FIFO, for the queue and for making room
int open_writer = -1;   // a write end held while SDL opens, so the player never sees an end
int capacity_bytes;     // the FIFO's capacity

}  // namespace

bool fifo_output_prepare() {
  fifo_output_close();
  char driver[32];
  if (SDL_AudioDriverName(driver, sizeof driver) == nullptr || strcmp(driver, "disk") != 0)
    return true;
  const char* path = getenv("SDL_DISKAUDIOFILE");
  if (path == nullptr || path[0] == '\0') path = "sdlaudio.raw";  // SDL's own default
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISFIFO(info.st_mode)) return true;
  // Opening the write end without blocking fails (ENXIO) exactly when nobody reads.
  open_writer = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (open_writer < 0) return false;
  spare_reader = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat mine;
  if (spare_reader >= 0 && (fstat(spare_reader, &mine) != 0 || mine.st_ino != info.st_ino)) {
    close(spare_reader);
    spare_reader = -1;
  }
  if (spare_reader >= 0) capacity_bytes = fcntl(spare_reader, F_GETPIPE_SZ);
  if (capacity_bytes <= 0) capacity_bytes = 65536;
  return true;
}

void fifo_output_opened(bool opened) {
  if (open_writer >= 0) close(open_writer);
  open_writer = -1;
  if (!opened) fifo_output_close();
}

bool fifo_output_active() {
  return spare_reader >= 0;
}

int fifo_output_queued_bytes() {
  int bytes = 0;
  if (spare_reader < 0 || ioctl(spare_reader, FIONREAD, &bytes) != 0) return -1;
  return bytes;
}

int fifo_output_capacity() {
  return spare_reader >= 0 ? capacity_bytes : 0;
}

int fifo_output_take(int bytes) {
  int left = bytes & ~3;  // whole frames of 4 bytes, as the player reads them
  int taken = 0;
  char scratch[4096];
  while (spare_reader >= 0 && left > 0) {
    const ssize_t got = read(spare_reader, scratch, size_t(std::min<int>(left, sizeof scratch)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    left -= int(got);
    taken += int(got);
  }
  return taken;
}

void fifo_output_close() {
  if (spare_reader >= 0) close(spare_reader);
  spare_reader = -1;
  capacity_bytes = 0;
}
