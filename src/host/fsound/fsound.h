// The sound component: streams an MP3 file to the audio device, built as the shared library
// "libfmod-3.74.1.so" and loaded by the program at run time.
//
// Without a sound device every operation still works: streams open and play silently, consumed
// at real-time pace. Streams are never freed; process exit releases them.
//
// A playing channel is heard in step with the monotonic clock (CLOCK_MONOTONIC): from the moment
// its first frame after an un-pause is heard, each later frame of its stream is heard 1/mixrate s
// after the one before, by that clock, through stops of the process, stalls and underruns of the
// device and a device whose own rate differs. The lumatide_fsound_* operations, this
// component's own, tell where the channel is heard.
#pragma once

// Channel argument of FSOUND_Stream_PlayEx: take any free channel.
inline constexpr int FSOUND_FREE = -1;

// Stream mode bits. Decoding is always sample-accurate and the output always 16-bit signed
// stereo at the mix rate, so these bits are accepted and do not change what is heard.
inline constexpr unsigned int FSOUND_16BITS = 0x10;
inline constexpr unsigned int FSOUND_MONO = 0x20;
inline constexpr unsigned int FSOUND_SIGNED = 0x100;
inline constexpr unsigned int FSOUND_MPEGACCURATE = 0x20000;
inline constexpr unsigned int FSOUND_NORMAL = FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO;

// An open stream; only the component looks inside.
struct FSOUND_STREAM;
// A DSP unit; the component has none, so only null is ever passed.
struct FSOUND_DSPUNIT;

extern "C" {

// Selects the output driver before FSOUND_Init. Only 0, the system's default output, exists.
bool FSOUND_SetDriver(int driver);

// Opens the audio device at mixrate Hz (stereo, 16-bit) with up to maxchannels channels
// (at most 32). False when there is no usable device; the component then plays silently.
// flags are accepted and ignored.
bool FSOUND_Init(int mixrate, int maxchannels, unsigned int flags);

// Closes the audio device and stops every channel. Open streams stay valid.
void FSOUND_Close();

// Opens the MP3 file name, starting offset bytes into it and reading length bytes (0: to its
// end). Null when name is not a regular file (a FIFO, device or directory is refused without
// blocking), cannot be read, or holds no MPEG audio within its first 16 MiB after any ID3v2
// tag. Damage in the file plays as silence of the duration it cost, so the music after it
// stays in time: its sample k is heard k samples after sample 0.
FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned int mode, int offset, int length);

// Plays stream on channel (FSOUND_FREE: the first free one) from its current position,
// paused when startpaused is true. Returns the channel number, or -1 when it fails: for a
// null or unknown stream, or when no channel is free. dsp is ignored.
//
// An unpaused start is held at the stream's first sample until the calling thread calls
// FSOUND_SetPaused on the channel, or plainly goes on without: it runs 20 ms of its own CPU
// time, or sleeps (then it plays about a second after the start). So a pause right after the
// start, however long the caller was descheduled or stopped in between, consumes no sample.
int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT* dsp, bool startpaused);

// Pauses or resumes a playing channel. False, and nothing changes, for any other channel.
// Resuming makes the channel's next frame heard as soon as the output can: a moment that
// lumatide_fsound_heard_at gives at once.
bool FSOUND_SetPaused(int channel, bool paused);

// The moment (CLOCK_MONOTONIC, nanoseconds) at which frame `frame` of the stream playing on
// channel is heard, in the past or the future: lumatide_fsound_heard_at(channel, 0) right after
// un-pausing a stream started paused is when its first sample is heard. -1 when the channel is
// paused (a held start included) or plays nothing.
long long lumatide_fsound_heard_at(int channel, long long frame);

// The frame of the channel's stream heard now (before the moment its next frame after an
// un-pause is heard: that frame; while paused: the frame it resumes from). -1 when the channel
// plays nothing.
long long lumatide_fsound_heard_position(int channel);
}
