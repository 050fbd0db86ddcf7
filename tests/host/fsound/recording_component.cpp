// A stand-in sound component that appends every call it receives to the file named by
// LUMATIDE_RECORDING_LOG, so tests can check the calls the program makes. With
// LUMATIDE_RECORDING_INIT=0 FSOUND_Init fails, with LUMATIDE_RECORDING_OPEN=0 FSOUND_Stream_Open
// fails. Built a second time without FSOUND_SetPaused, as a component lacking an operation.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/fsound/fsound.h"

namespace {

int stream_token;  // its address stands for the one stream
constexpr int kChannel = 7;

void record(const char* format, ...) {
  const char* path = getenv("LUMATIDE_RECORDING_LOG");
  FILE* log = path ? fopen(path, "a") : nullptr;
  if (!log) return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(log, format, arguments);
  va_end(arguments);
  fputc('\n', log);
  fclose(log);
}

bool allowed(const char* variable) {
  const char* value = getenv(variable);
  return !value || strcmp(value, "0") != 0;
}

}  // namespace

extern "C" {

bool FSOUND_SetDriver(int driver) {
  record("SetDriver %d", driver);
  return true;
}

bool FSOUND_Init(int mixrate, int maxchannels, unsigned int flags) {
  record("Init %d %d %u", mixrate, maxchannels, flags);
  return allowed("LUMATIDE_RECORDING_INIT");
}

void FSOUND_Close() {
  record("Close");
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned int mode, int offset, int length) {
  record("Stream_Open %s 0x%x %d %d", name, mode, offset, length);
  if (!allowed("LUMATIDE_RECORDING_OPEN")) return nullptr;
  return reinterpret_cast<FSOUND_STREAM*>(&stream_token);
}

int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT* dsp,
                         bool startpaused) {
  const bool ours = stream == reinterpret_cast<FSOUND_STREAM*>(&stream_token);
  record("Stream_PlayEx %d %s %s %d", channel, ours ? "stream" : "other", dsp ? "dsp" : "null",
         int(startpaused));
  return kChannel;
}

#ifndef RECORDING_WITHOUT_SET_PAUSED
bool FSOUND_SetPaused(int channel, bool paused) {
  record("SetPaused %d %d", channel, int(paused));
  return true;
}
#endif
}
