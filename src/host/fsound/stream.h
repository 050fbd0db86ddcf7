// The stream half of the sound component: MP3 streams opened by FSOUND_Stream_Open (in
// stream.cpp) and decoded by libmpg123, and what the mixer asks of them.
#pragma once

#include <cstdint>

struct FSOUND_STREAM;

// True for a stream FSOUND_Stream_Open returned, false for null or any other pointer.
bool stream_is_open(const FSOUND_STREAM* stream);

// Produces up to frames stereo frames at mix_rate Hz into out, from the stream's position on;
// output frame 0 is the stream's first sample. Returns the count; fewer means the stream has
// ended. Called by the mixer, one thread at a time.
int stream_render(FSOUND_STREAM* stream, int16_t* out, int frames, int mix_rate);
