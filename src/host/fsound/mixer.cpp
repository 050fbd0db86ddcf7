// The mixer of the sound component: channels, the mix of every playing channel, and the two
// ways it is paced, SDL's audio output or a thread of its own in real time.
//
// One mixer, `render_mix`, advances every playing channel by a block of frames. With a sound
// device it runs in SDL's audio callback (a buffer of at most 25 ms); without one a detached
// pacing thread runs it against the monotonic clock, so streams are consumed at real-time pace
// and the output is discarded. Streams decode inside the mixer, a block at a time.
//
// All state sits in fixed static arrays of plain data guarded by one mutex: nothing has a
// destructor and the pacing thread is detached, never joined. At exit() the device is closed
// first (close_device_at_exit), so exit() is safe at any moment of playback.
//
// This file implements FSOUND_SetDriver, FSOUND_Init, FSOUND_Close, FSOUND_Stream_PlayEx and
// FSOUND_SetPaused of fsound.h, and the probe of fsound_probe.h; others call nothing else here.
#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "host/fsound/fsound.h"
#include "host/fsound/fsound_probe.h"
#include "host/fsound/output_probe.h"
#include "host/fsound/stream.h"

namespace {

constexpr int kMaxChannels = 32;
constexpr int kBlockFrames = 4096;            // largest block the mixer renders at once
constexpr double kDeviceLatency = 0.025;      // upper bound of the device buffer, seconds
constexpr int64_t kPaceTickNs = 5'000'000;    // pacing thread period without a device
constexpr int64_t kHoldCpuNs = 20'000'000;    // caller CPU time that ends a held start
constexpr int64_t kHoldLookNs = 500'000'000;  // interval between looks at a held start's caller

struct Channel {
  FSOUND_STREAM* stream;  // null: the channel is free
  bool paused;
  // An unpaused start is held at the stream's first sample until its caller pauses, un-pauses
  // or has plainly gone on without doing either (hold_ends); these describe that caller.
  bool held;
  clockid_t caller_clock;  // CPU-time clock of the thread that called FSOUND_Stream_PlayEx
  pid_t caller_thread;
  int64_t caller_cpu_ns;   // its CPU time when the call returned
  int64_t looked_ns;       // monotonic time of the last look at its state
  bool caller_was_asleep;  // it was asleep at that look
  long long frames_played;
};

pthread_mutex_t state_lock = PTHREAD_MUTEX_INITIALIZER;

// Written by the API calls and the mixer, always under state_lock.
Channel channels[kMaxChannels];
int channel_limit = kMaxChannels;  // set by FSOUND_Init
int mix_rate = 44100;              // output rate in Hz, set by FSOUND_Init
bool device_open;                  // SDL's audio device runs the mixer
bool pacer_running;                // the pacing thread exists
int64_t pace_origin_ns;            // pacing: time at which pace_frames was 0
int64_t pace_frames;               // pacing: frames rendered since pace_origin_ns
int tap_fd = -2;                   // output tap: -2 not yet looked up, -1 none
bool tap_recording;                // a channel has been heard, the tap writes every block
bool exit_hook_set;                // close_device_at_exit is registered

// Mixer scratch, used only under state_lock.
int32_t mix_sum[kBlockFrames * 2];
int16_t decode_buffer[kBlockFrames * 2];
int16_t pace_buffer[kBlockFrames * 2];

int64_t nanoseconds(const timespec& ts) {
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return nanoseconds(ts);
}

// True when the thread is asleep: blocked of its own accord (state S), not running, waiting
// for a CPU, stopped by a signal or waiting on the disk.
bool thread_asleep(pid_t thread) {
  char path[64], stat[512];
  snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(thread));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (got <= 0) return false;
  stat[got] = '\0';
  const char* name_end = strrchr(stat, ')');  // the state follows the thread's name
  return name_end != nullptr && name_end[1] == ' ' && name_end[2] == 'S';
}

// True once a held start should play. Its caller has gone on without pausing when it has used
// kHoldCpuNs of CPU time since, or has gone to sleep (asleep at two looks kHoldLookNs apart,
// the first kHoldLookNs after the start), or has ended. A caller that is only descheduled or
// stopped does neither however long that lasts, so the pause that follows the start finds
// the stream at its first sample.
bool hold_ends(Channel& c, int64_t now_ns) {
  timespec cpu;
  if (clock_gettime(c.caller_clock, &cpu) != 0) return true;
  if (nanoseconds(cpu) - c.caller_cpu_ns >= kHoldCpuNs) return true;
  if (now_ns - c.looked_ns < kHoldLookNs) return false;
  c.looked_ns = now_ns;
  const bool asleep = thread_asleep(c.caller_thread);
  const bool ends = asleep && c.caller_was_asleep;
  c.caller_was_asleep = asleep;
  return ends;
}

void release_channel(int channel) {
  Channel& c = channels[channel];
  c.stream = nullptr;
  c.paused = false;
  c.held = false;
}

void write_tap(const int16_t* out, int frames) {
  if (tap_fd == -2) {
    const char* path = getenv("LUMATIDE_FSOUND_TAP");
    tap_fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (tap_fd < 0) return;
  const char* bytes = reinterpret_cast<const char*>(out);
  size_t left = size_t(frames) * 4;
  while (left) {
    const ssize_t written = write(tap_fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    left -= size_t(written);
  }
}

// Mixes the next frames (at most kBlockFrames) of every audible channel into out, saturating.
// Called with state_lock held.
void render_mix(int16_t* out, int frames, int64_t now_ns) {
  std::fill(mix_sum, mix_sum + 2 * frames, 0);
  bool heard = false;
  for (int i = 0; i < channel_limit; ++i) {
    Channel& c = channels[i];
    if (!c.stream || c.paused) continue;
    if (c.held) {
      if (!hold_ends(c, now_ns)) continue;
      c.held = false;
    }
    heard = true;
    const int got = stream_render(c.stream, decode_buffer, frames, mix_rate);
    for (int s = 0; s < 2 * got; ++s) mix_sum[s] += decode_buffer[s];
    c.frames_played += got;
    if (got < frames) release_channel(i);
  }
  for (int s = 0; s < 2 * frames; ++s) out[s] = int16_t(std::clamp(mix_sum[s], -32768, 32767));
  if (heard) tap_recording = true;
  if (tap_recording) write_tap(out, frames);
}

void fill_device(void*, Uint8* stream, int bytes) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int frames = bytes / 4;
  pthread_mutex_lock(&state_lock);
  const int64_t now = monotonic_ns();
  while (frames > 0) {
    const int block = std::min(frames, kBlockFrames);
    render_mix(out, block, now);
    out += 2 * block;
    frames -= block;
  }
  pthread_mutex_unlock(&state_lock);
}

void restart_pacing() {
  pace_origin_ns = monotonic_ns();
  pace_frames = 0;
}

// Without a device, renders and discards exactly as many frames as real time has passed.
void* pace_without_device(void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) {
    const timespec tick = {0, kPaceTickNs};
    nanosleep(&tick, nullptr);
    pthread_mutex_lock(&state_lock);
    const int64_t now = monotonic_ns();
    if (device_open) {
      restart_pacing();
    } else {
      const int64_t due = (now - pace_origin_ns) * mix_rate / 1'000'000'000;
      while (pace_frames < due) {
        const int block = int(std::min<int64_t>(due - pace_frames, kBlockFrames));
        render_mix(pace_buffer, block, now);
        pace_frames += block;
      }
      if (pace_frames >= mix_rate) {  // keep the products above far from overflow
        pace_origin_ns += 1'000'000'000;
        pace_frames -= mix_rate;
      }
    }
    pthread_mutex_unlock(&state_lock);
  }
  return nullptr;
}

// Called with state_lock held.
void start_pacer() {
  if (pacer_running) return;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  restart_pacing();
  pacer_running = pthread_create(&thread, &attr, pace_without_device, nullptr) == 0;
  pthread_attr_destroy(&attr);
}

// Largest power of two of frames that fits the latency bound at rate Hz.
Uint16 device_buffer_frames(int rate) {
  Uint16 frames = 64;
  while (frames < 8192 && frames * 2 <= rate * kDeviceLatency) frames *= 2;
  return frames;
}

// Standard error is pointed at /dev/null while SDL sets up audio: without a device the
// system's audio libraries print complaints of their own, and a failed FSOUND_Init must pass
// without a message. FSOUND_Init runs at start-up, before the caller has other threads.
int silence_stderr() {
  const int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) dup2(null, 2);
  if (null >= 0) close(null);
  return saved;
}

void restore_stderr(int saved) {
  if (saved < 0) return;
  dup2(saved, 2);
  close(saved);
}

// Opens SDL's audio output for the mixer; false when there is no usable device.
bool open_device(int rate) {
  if (surely_no_audio_output()) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
  SDL_AudioSpec wanted = {};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = device_buffer_frames(rate);
  wanted.callback = fill_device;
  // No obtained format asked for: SDL converts to whatever the device really plays.
  if (SDL_OpenAudio(&wanted, nullptr) < 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

// exit() runs this before the shared libraries' destructors: the SDL 1.2 layer unloads SDL 2
// in its destructor, and SDL's audio thread must not run on past that.
void close_device_at_exit() {
  FSOUND_Close();
}

}  // namespace

extern "C" {

[[gnu::visibility("default")]] bool FSOUND_SetDriver(int driver) {
  return driver == 0;
}

[[gnu::visibility("default")]] bool FSOUND_Init(int mixrate, int maxchannels, unsigned int) {
  if (mixrate < 8000 || mixrate > 192000 || maxchannels < 1) return false;
  FSOUND_Close();
  pthread_mutex_lock(&state_lock);
  mix_rate = mixrate;
  channel_limit = std::min(maxchannels, kMaxChannels);
  for (int i = channel_limit; i < kMaxChannels; ++i) release_channel(i);
  restart_pacing();
  pthread_mutex_unlock(&state_lock);

  const int saved_stderr = silence_stderr();
  const bool opened = open_device(mixrate);
  restore_stderr(saved_stderr);
  if (!opened) return false;
  pthread_mutex_lock(&state_lock);
  device_open = true;
  pthread_mutex_unlock(&state_lock);
  if (!exit_hook_set) exit_hook_set = atexit(close_device_at_exit) == 0;
  SDL_PauseAudio(0);
  return true;
}

[[gnu::visibility("default")]] void FSOUND_Close() {
  pthread_mutex_lock(&state_lock);
  const bool was_open = device_open;
  pthread_mutex_unlock(&state_lock);
  // Outside the lock: closing waits for the callback, which takes it.
  if (was_open) {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  pthread_mutex_lock(&state_lock);
  device_open = false;
  for (int i = 0; i < kMaxChannels; ++i) release_channel(i);
  restart_pacing();
  pthread_mutex_unlock(&state_lock);
}

[[gnu::visibility("default")]] int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream,
                                                        FSOUND_DSPUNIT*, bool startpaused) {
  pthread_mutex_lock(&state_lock);
  if (!stream_is_open(stream)) {
    pthread_mutex_unlock(&state_lock);
    return -1;
  }
  if (channel == FSOUND_FREE) {
    for (int i = 0; i < channel_limit; ++i) {
      if (!channels[i].stream) {
        channel = i;
        break;
      }
    }
  }
  if (channel < 0 || channel >= channel_limit) {
    pthread_mutex_unlock(&state_lock);
    return -1;
  }
  for (int i = 0; i < kMaxChannels; ++i) {
    if (channels[i].stream == stream) release_channel(i);  // a stream plays on one channel
  }
  release_channel(channel);
  Channel& c = channels[channel];
  c.stream = stream;
  c.paused = startpaused;
  c.held = !startpaused;
  c.frames_played = 0;
  if (c.held) {
    timespec cpu = {};
    c.held = pthread_getcpuclockid(pthread_self(), &c.caller_clock) == 0 &&
             clock_gettime(c.caller_clock, &cpu) == 0;
    c.caller_thread = gettid();
    c.caller_cpu_ns = nanoseconds(cpu);
    c.looked_ns = monotonic_ns();
    c.caller_was_asleep = false;
  }
  start_pacer();
  pthread_mutex_unlock(&state_lock);
  return channel;
}

[[gnu::visibility("default")]] bool FSOUND_SetPaused(int channel, bool paused) {
  if (channel < 0 || channel >= kMaxChannels) return false;
  pthread_mutex_lock(&state_lock);
  Channel& c = channels[channel];
  const bool playing = c.stream != nullptr;
  if (playing) {
    c.paused = paused;
    c.held = false;
  }
  pthread_mutex_unlock(&state_lock);
  return playing;
}

[[gnu::visibility("default")]] long long lumatide_fsound_position(int channel) {
  if (channel < 0 || channel >= kMaxChannels) return -1;
  pthread_mutex_lock(&state_lock);
  const long long frames = channels[channel].frames_played;
  pthread_mutex_unlock(&state_lock);
  return frames;
}
}
