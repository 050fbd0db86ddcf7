// A stand-in sound component that plays nothing: every operation succeeds, and the stream is a
// token. Built once complete and once for each operation left out (LACKING names it), so the
// program can be started with a component that lacks exactly one operation. With
// LUMATIDE_STANDIN_PLAY_FAILS=1 FSOUND_Stream_PlayEx finds no channel (-1). Built once more
// against a library that is then not to be found (NEEDS_ABSENT), as a component whose own
// dependency is missing.
#include <cstdlib>
#include <cstring>

#include "host/fsound/fsound.h"

namespace {
[[maybe_unused]] int stream_token;  // its address stands for the one stream
}

#ifdef NEEDS_ABSENT
extern "C" int lumatide_absent_function();
#endif

extern "C" {

#ifndef LACKING_FSOUND_SetDriver
bool FSOUND_SetDriver(int) {
  return true;
}
#endif

#ifndef LACKING_FSOUND_Init
bool FSOUND_Init(int, int, unsigned int) {
#ifdef NEEDS_ABSENT
  return lumatide_absent_function() == 0;
#else
  return true;
#endif
}
#endif

#ifndef LACKING_FSOUND_Close
void FSOUND_Close() {}
#endif

#ifndef LACKING_FSOUND_Stream_Open
FSOUND_STREAM* FSOUND_Stream_Open(const char*, unsigned int, int, int) {
  return reinterpret_cast<FSOUND_STREAM*>(&stream_token);
}
#endif

#ifndef LACKING_FSOUND_Stream_PlayEx
int FSOUND_Stream_PlayEx(int, FSOUND_STREAM*, FSOUND_DSPUNIT*, bool) {
  const char* fails = getenv("LUMATIDE_STANDIN_PLAY_FAILS");
  return fails && strcmp(fails, "1") == 0 ? -1 : 3;
}
#endif

#ifndef LACKING_FSOUND_SetPaused
bool FSOUND_SetPaused(int, bool) {
  return true;
}
#endif
}
