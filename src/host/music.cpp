// The soundtrack: the sound component is loaded at start, the stream opened and started paused
// during start-up, and un-paused by main when the clock starts. Nothing else touches it.
#include "host/music.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/fsound/fsound.h"

int music_channel = -1;

namespace {

// Operations resolved from the component by load_sound_component; all null unless every one
// was found.
struct SoundOperations {
  decltype(&FSOUND_SetDriver) set_driver;
  decltype(&FSOUND_Init) init;
  decltype(&FSOUND_Close) close;
  decltype(&FSOUND_Stream_Open) stream_open;
  decltype(&FSOUND_Stream_PlayEx) stream_play_ex;
  decltype(&FSOUND_SetPaused) set_paused;
};
SoundOperations sound;

// The component's report of when a frame is heard; null for a component without it, which
// plays as one with the listed operations does.
decltype(&lumatide_fsound_heard_at) heard_at;

// The soundtrack's stream, kept for the life of the process.
FSOUND_STREAM* music_stream;

// Why the component could not be used, printed on standard error with "could not open mp3".
char load_failure[512];

template <typename Operation>
bool resolve(void* library, const char* name, Operation* operation) {
  *operation = reinterpret_cast<Operation>(dlsym(library, name));
  if (*operation == nullptr) snprintf(load_failure, sizeof load_failure, "%s", dlerror());
  return *operation != nullptr;
}

bool refuse(const char* path, const char* why) {
  snprintf(load_failure, sizeof load_failure, "%s: %s", path, why);
  return false;
}

// Checks a library file before it is handed to the dynamic loader, which maps it and would
// block on a FIFO, or die of SIGBUS touching a segment that lies past the end of a cut-off file.
// A file that is not a 64-bit ELF object is left to the loader, which refuses it with a reason.
bool library_file_is_sound(const char* path) {
  // O_NONBLOCK: opening a FIFO or a device for reading never waits.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // the loader reports the same failure in its own words
  struct stat status;
  bool sound = true;
  Elf64_Ehdr header;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    sound = refuse(path, "not a regular file");
  } else if (pread(fd, &header, sizeof header, 0) == ssize_t(sizeof header) &&
             memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
             header.e_ident[EI_CLASS] == ELFCLASS64) {
    const std::uint64_t size = std::uint64_t(status.st_size);
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff > size ||
        std::uint64_t(header.e_phnum) * sizeof(Elf64_Phdr) > size - header.e_phoff) {
      sound = refuse(path, "its program headers extend past the end of the file");
    }
    for (int i = 0; sound && i < header.e_phnum; ++i) {
      Elf64_Phdr segment;
      if (pread(fd, &segment, sizeof segment, off_t(header.e_phoff + i * sizeof segment)) !=
          ssize_t(sizeof segment)) {
        sound = refuse(path, "cannot read its program headers");
      } else if (segment.p_type == PT_LOAD &&
                 (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
        sound = refuse(path, "a loadable segment extends past the end of the file (cut off?)");
      }
    }
  }
  close(fd);
  return sound;
}

// Why the asset folder could not be entered (an errno), 0 when it was.
int asset_folder_error;

// The line after "could not open mp3" when the component returned no stream: why the file
// cannot be opened, looked at as the component does (a regular file only, opened without
// blocking), or that it opens but the component cannot stream it.
void print_soundtrack_reason(const char* name) {
  char reason[256];
  struct stat status;
  if (stat(name, &status) == 0 && !S_ISREG(status.st_mode)) {
    snprintf(reason, sizeof reason, "not a regular file");
  } else {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    snprintf(reason, sizeof reason, "%s",
             fd >= 0 ? "the sound library cannot stream it" : strerror(errno));
    if (fd >= 0) close(fd);
  }
  if (asset_folder_error != 0)
    fprintf(stderr, "%s: %s (cannot enter data: %s)\n", name, reason, strerror(asset_folder_error));
  else
    fprintf(stderr, "%s: %s\n", name, reason);
}

}  // namespace

void set_asset_folder_error(int error) {
  asset_folder_error = error;
}

void load_sound_component() {
  const char* path = "./libfmod-3.74.1.so";
  if (!library_file_is_sound(path)) return;
  void* library = dlopen(path, RTLD_NOW);
  if (library == nullptr) {
    snprintf(load_failure, sizeof load_failure, "%s", dlerror());
    return;
  }
  SoundOperations found = {};
  if (resolve(library, "FSOUND_SetDriver", &found.set_driver) &&
      resolve(library, "FSOUND_Init", &found.init) &&
      resolve(library, "FSOUND_Close", &found.close) &&
      resolve(library, "FSOUND_Stream_Open", &found.stream_open) &&
      resolve(library, "FSOUND_Stream_PlayEx", &found.stream_play_ex) &&
      resolve(library, "FSOUND_SetPaused", &found.set_paused)) {
    sound = found;
    heard_at = reinterpret_cast<decltype(heard_at)>(dlsym(library, "lumatide_fsound_heard_at"));
  }
}

void init_music() {
  if (!sound.set_paused) {
    puts("could not open mp3");
    fflush(stdout);  // first, also where both streams go to one file
    fprintf(stderr, "cannot load the sound library: %s\n", load_failure);
    exit(1);
  }
  sound.set_driver(0);
  if (!sound.init(44100, 32, 8)) sound.close();
  music_stream = sound.stream_open("lumatide.mp3", FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
  if (!music_stream) {
    puts("could not open mp3");
    fflush(stdout);
    print_soundtrack_reason("lumatide.mp3");
    exit(1);
  }
  music_channel = sound.stream_play_ex(FSOUND_FREE, music_stream, nullptr, false);
  // The demo still plays, in silence: say why there is no music.
  if (music_channel < 0)
    fprintf(stderr, "the sound library could not start the soundtrack: playing without music\n");
  sound.set_paused(music_channel, true);
}

void set_music_paused(int channel, int paused) {
  if (sound.set_paused) sound.set_paused(channel, paused != 0);
}

bool music_heard_origin(timespec* origin) {
  const long long at = heard_at && music_channel >= 0 ? heard_at(music_channel, 0) : -1;
  if (at < 0) return false;
  origin->tv_sec = time_t(at / 1'000'000'000);
  origin->tv_nsec = long(at % 1'000'000'000);
  return true;
}
