// The soundtrack: the sound component is loaded at start, the stream opened and started paused
// during start-up, and un-paused by main when the clock starts. Nothing else touches it.
#include "host/music.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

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

// The soundtrack's stream, kept for the life of the process.
FSOUND_STREAM* music_stream;

template <typename Operation>
bool resolve(void* library, const char* name, Operation* operation) {
  *operation = reinterpret_cast<Operation>(dlsym(library, name));
  return *operation != nullptr;
}

}  // namespace

void load_sound_component() {
  void* library = dlopen("./libfmod-3.74.1.so", RTLD_NOW);
  SoundOperations found = {};
  if (library && resolve(library, "FSOUND_SetDriver", &found.set_driver) &&
      resolve(library, "FSOUND_Init", &found.init) &&
      resolve(library, "FSOUND_Close", &found.close) &&
      resolve(library, "FSOUND_Stream_Open", &found.stream_open) &&
      resolve(library, "FSOUND_Stream_PlayEx", &found.stream_play_ex) &&
      resolve(library, "FSOUND_SetPaused", &found.set_paused)) {
    sound = found;
  }
}

void init_music() {
  if (!sound.set_paused) {
    puts("could not open mp3");
    exit(1);
  }
  sound.set_driver(0);
  if (!sound.init(44100, 32, 8)) sound.close();
  music_stream = sound.stream_open("lumatide.mp3", FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0, 0);
  if (!music_stream) {
    puts("could not open mp3");
    exit(1);
  }
  music_channel = sound.stream_play_ex(FSOUND_FREE, music_stream, nullptr, false);
  sound.set_paused(music_channel, true);
}

void set_music_paused(int channel, int paused) {
  if (sound.set_paused) sound.set_paused(channel, paused != 0);
}
