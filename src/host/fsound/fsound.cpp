// The sound component: MP3 streams decoded by libmpg123 and mixed into SDL's audio output.
//
// One mixer, `render_mix`, advances every playing channel by a block of frames. With a sound
// device it runs in SDL's audio callback (a buffer of at most 25 ms); without one a detached
// pacing thread runs it against the monotonic clock, so streams are consumed at real-time pace
// and the output is discarded. Decoding happens inside the mixer, a block at a time.
//
// All state sits in fixed static arrays of plain data guarded by one mutex: nothing has a
// destructor and the pacing thread is detached, never joined. At exit() the device is closed
// first (close_device_at_exit), so exit() is safe at any moment of playback.
#include "host/fsound/fsound.h"

#include <SDL.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <mpg123.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "host/fsound/fsound_probe.h"

namespace {

constexpr int kMaxChannels = 32;
constexpr int kMaxStreams = 64;
constexpr int kBlockFrames = 4096;             // largest block the mixer renders at once
constexpr double kDeviceLatency = 0.025;       // upper bound of the device buffer, seconds
constexpr int64_t kPaceTickNs = 5'000'000;     // pacing thread period without a device
constexpr int64_t kStartDelayNs = 30'000'000;  // an unpaused start waits this long (see PlayEx)
constexpr int kProbeFrames = 8;                // frames checked by FSOUND_Stream_Open
constexpr int kStalledReads = 16;              // reads without progress that end a stream
constexpr int kSourceFrames = 1152;            // decoded frames buffered per stream
constexpr int kReadAhead = 16384;              // file bytes buffered per stream

}  // namespace

// An open stream: a byte window of a file and the decoder reading it.
struct FSOUND_STREAM {
  bool in_use;
  int fd;
  off_t first;  // window start in the file, bytes
  off_t end;    // window end in the file (exclusive), bytes
  off_t pos;    // next byte the decoder reads
  // Read-ahead: file bytes [cached_at, cached_at + cached) (the decoder reads byte by byte
  // while it searches for a frame).
  off_t cached_at;
  int cached;
  unsigned char cache[kReadAhead];
  mpg123_handle* decoder;
  int channel;  // channel it plays on, -1 for none
  // Conversion from the file's rate to the mix rate: output frame n lies at source position
  // n * source_rate / mix_rate, between source frames `left` and `right`, `phase` (32-bit
  // fraction) of the way; frame n = 0 is source frame 0 exactly.
  long source_rate;
  int16_t source[kSourceFrames * 2];  // decoded stereo frames
  int source_count;                   // frames in source
  int source_next;                    // next unused frame in source
  bool decoder_done;                  // the decoder has nothing more
  bool primed;                        // left and right hold source frames
  bool right_is_past_end;             // left is the last frame of the stream
  int16_t left[2];
  int16_t right[2];
  uint64_t phase;
};

namespace {

struct Channel {
  FSOUND_STREAM* stream;  // null: the channel is free
  bool paused;
  int64_t start_ns;  // monotonic time before which an unpaused start stays silent; 0 = started
  long long frames_played;
};

pthread_mutex_t state_lock = PTHREAD_MUTEX_INITIALIZER;

// Written by the API calls and the mixer, always under state_lock.
FSOUND_STREAM streams[kMaxStreams];
Channel channels[kMaxChannels];
int channel_limit = kMaxChannels;  // set by FSOUND_Init
int mix_rate = 44100;              // output rate in Hz, set by FSOUND_Init
bool device_open;                  // SDL's audio device runs the mixer
bool pacer_running;                // the pacing thread exists
int64_t pace_origin_ns;            // pacing: time at which pace_frames was 0
int64_t pace_frames;               // pacing: frames rendered since pace_origin_ns
int tap_fd = -2;                   // output tap: -2 not yet looked up, -1 none
bool tap_recording;                // a channel has been heard, the tap writes every block
bool decoder_library_ready;
bool exit_hook_set;  // close_device_at_exit is registered

// Mixer scratch, used only under state_lock.
int32_t mix_sum[kBlockFrames * 2];
int16_t decode_buffer[kBlockFrames * 2];
int16_t pace_buffer[kBlockFrames * 2];

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

ssize_t read_file(int fd, void* buffer, size_t bytes, off_t at) {
  ssize_t got;
  do {
    got = pread(fd, buffer, bytes, at);
  } while (got < 0 && errno == EINTR);
  return got;
}

mpg123_ssize_t read_window(void* handle, void* buffer, size_t bytes) {
  auto* stream = static_cast<FSOUND_STREAM*>(handle);
  const off_t left = stream->end - stream->pos;
  if (left <= 0) return 0;
  bytes = size_t(std::min<off_t>(off_t(bytes), left));
  if (bytes >= sizeof stream->cache) {
    const ssize_t got = read_file(stream->fd, buffer, bytes, stream->pos);
    if (got > 0) stream->pos += got;
    return got;
  }
  const bool cached =
      stream->pos >= stream->cached_at && stream->pos < stream->cached_at + stream->cached;
  if (!cached) {
    const size_t want = size_t(std::min<off_t>(off_t(sizeof stream->cache), left));
    const ssize_t got = read_file(stream->fd, stream->cache, want, stream->pos);
    if (got <= 0) return got;
    stream->cached_at = stream->pos;
    stream->cached = int(got);
  }
  const off_t offset = stream->pos - stream->cached_at;
  bytes = std::min(bytes, size_t(stream->cached - offset));
  std::copy_n(stream->cache + offset, bytes, static_cast<unsigned char*>(buffer));
  stream->pos += off_t(bytes);
  return mpg123_ssize_t(bytes);
}

off_t seek_window(void* handle, off_t offset, int whence) {
  auto* stream = static_cast<FSOUND_STREAM*>(handle);
  off_t base = stream->first;
  if (whence == SEEK_CUR) base = stream->pos;
  if (whence == SEEK_END) base = stream->end;
  const off_t target = base + offset;
  if (target < stream->first || target > stream->end) return -1;
  stream->pos = target;
  return target - stream->first;
}

// (Re)opens the decoder on the stream's window, at its first byte.
bool open_decoder(FSOUND_STREAM* stream) {
  mpg123_close(stream->decoder);
  stream->pos = stream->first;
  return mpg123_open_handle(stream->decoder, stream) == MPG123_OK;
}

bool same_kind(const mpg123_frameinfo2& a, const mpg123_frameinfo2& b) {
  return a.version == b.version && a.layer == b.layer && a.rate == b.rate &&
         (a.mode == MPG123_M_MONO) == (b.mode == MPG123_M_MONO);
}

// True when the decoder finds real MPEG audio: at least two frames, and the first few all of
// one version, layer, rate and channel count (random bytes occasionally look like one frame).
bool holds_mpeg_audio(mpg123_handle* decoder) {
  long rate;
  int channel_count, encoding;
  if (mpg123_getformat(decoder, &rate, &channel_count, &encoding) != MPG123_OK) return false;
  mpg123_frameinfo2 first;
  if (mpg123_info2(decoder, &first) != MPG123_OK || first.framesize <= 0) return false;
  int frames = 0;
  while (frames < kProbeFrames) {
    off_t number;
    unsigned char* audio;
    size_t bytes;
    const int result = mpg123_decode_frame(decoder, &number, &audio, &bytes);
    if (result == MPG123_DONE) break;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    mpg123_frameinfo2 info;
    if (mpg123_info2(decoder, &info) != MPG123_OK || !same_kind(first, info)) return false;
    ++frames;
  }
  return frames >= 2;
}

bool valid_stream(const FSOUND_STREAM* stream) {
  return stream >= streams && stream < streams + kMaxStreams && stream->in_use;
}

void release_channel(int channel) {
  Channel& c = channels[channel];
  if (c.stream) c.stream->channel = -1;
  c.stream = nullptr;
  c.paused = false;
  c.start_ns = 0;
}

// Takes the stream's next decoded source frame; false at its end. Damaged data the decoder
// skips is simply absent; a decoder that stops making progress ends the stream.
bool pull_source_frame(FSOUND_STREAM* stream, int16_t* frame) {
  int stalled = 0;
  while (stream->source_next == stream->source_count) {
    if (stream->decoder_done || stalled == kStalledReads) {
      stream->decoder_done = true;
      return false;
    }
    size_t done = 0;
    const int result = mpg123_read(stream->decoder, stream->source, sizeof stream->source, &done);
    stream->source_count = int(done / 4);
    stream->source_next = 0;
    if (result == MPG123_DONE) stream->decoder_done = true;
    long rate;
    int channel_count, encoding;
    if (result == MPG123_NEW_FORMAT &&
        mpg123_getformat(stream->decoder, &rate, &channel_count, &encoding) == MPG123_OK &&
        rate > 0) {
      stream->source_rate = rate;  // a file may change its rate; the next block follows
    }
    stalled = done ? 0 : stalled + 1;
  }
  frame[0] = stream->source[2 * stream->source_next];
  frame[1] = stream->source[2 * stream->source_next + 1];
  ++stream->source_next;
  return true;
}

// Produces up to frames output frames at mix_rate into out, interpolating linearly between
// source frames (an exact copy when the rates match). Returns the count; fewer means the
// stream has ended.
int convert_frames(FSOUND_STREAM* stream, int16_t* out, int frames) {
  const uint64_t step = (uint64_t(stream->source_rate) << 32) / uint64_t(mix_rate);
  constexpr uint64_t kOne = uint64_t(1) << 32;
  if (!stream->primed) {
    if (!pull_source_frame(stream, stream->left)) return 0;
    if (!pull_source_frame(stream, stream->right)) stream->right_is_past_end = true;
    stream->phase = 0;
    stream->primed = true;
  }
  for (int n = 0; n < frames; ++n) {
    while (stream->phase >= kOne) {
      if (stream->right_is_past_end) return n;
      stream->phase -= kOne;
      stream->left[0] = stream->right[0];
      stream->left[1] = stream->right[1];
      if (!pull_source_frame(stream, stream->right)) stream->right_is_past_end = true;
    }
    const int64_t fraction = int64_t(stream->phase);
    for (int c = 0; c < 2; ++c) {
      const int64_t a = stream->left[c];
      const int64_t b = stream->right_is_past_end ? a : stream->right[c];
      out[2 * n + c] = int16_t(a + (((b - a) * fraction) >> 32));
    }
    stream->phase += step;
  }
  return frames;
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
    if (c.start_ns) {
      if (now_ns < c.start_ns) continue;
      c.start_ns = 0;
    }
    heard = true;
    const int got = convert_frames(c.stream, decode_buffer, frames);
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

bool env_set(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0';
}

bool path_exists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

// dir/name exists; false when dir is unset or the path would not fit.
bool exists_in(const char* dir, const char* name) {
  if (dir == nullptr || dir[0] == '\0') return false;
  char path[4096];
  const int length = snprintf(path, sizeof path, "%s/%s", dir, name);
  return length > 0 && length < int(sizeof path) && path_exists(path);
}

// Some entry of dir starts with prefix (an empty prefix: dir has any entry).
bool has_entry(const char* dir, const char* prefix) {
  if (dir == nullptr || dir[0] == '\0') return false;
  DIR* listing = opendir(dir);
  if (listing == nullptr) return false;
  bool found = false;
  const size_t prefix_length = strlen(prefix);
  while (const dirent* entry = readdir(listing)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (strncmp(entry->d_name, prefix, prefix_length) == 0) {
      found = true;
      break;
    }
  }
  closedir(listing);
  return found;
}

// Some line of a PulseAudio client.conf, outside comments, names a server or lets the X
// display name one.
bool client_conf_names_server(const char* path) {
  FILE* file = fopen(path, "re");
  if (file == nullptr) return false;
  bool names = false;
  char line[1024];
  while (!names && fgets(line, sizeof line, file) != nullptr) {
    const char* text = line + strspn(line, " \t");
    if (text[0] == ';' || text[0] == '#') continue;
    names = strstr(text, "default-server") != nullptr ||
            strstr(text, "auto-connect-display") != nullptr;
  }
  fclose(file);
  return names;
}

// True only when SDL's automatic choice of audio driver cannot find any output: no driver or
// device named in the environment, no PipeWire or PulseAudio server (nor a PulseAudio that
// could be started on demand), no ALSA configuration beyond the library's own, no sound card,
// no OSS, sndio or JACK. SDL then ends on ALSA's default device and fails, and undoing that
// set-up can wait up to 100 ms (SDL joins its ALSA hot-plug thread out of a 100 ms sleep).
// Anything found means "maybe", and SDL decides as it always has.
bool surely_no_audio_output() {
  static const char* const kNamed[] = {
      "SDL_AUDIODRIVER",    "AUDIODEV",        "PULSE_SERVER",
      "PULSE_CLIENTCONFIG", "PIPEWIRE_REMOTE", "ALSA_CONFIG_PATH",
      "ALSA_CONFIG_DIR",    "AUDIODEVICE",     "JACK_DEFAULT_SERVER"};
  for (const char* name : kNamed)
    if (env_set(name)) return false;
  // Sound cards and other device nodes.
  if (has_entry("/dev/snd", "pcmC") || has_entry("/dev/snd", "controlC")) return false;
  if (path_exists("/dev/dsp") || path_exists("/dev/audio")) return false;
  if (has_entry("/dev/shm", "jack")) return false;
  if (path_exists("/tmp/sndio")) return false;
  // ALSA configuration: a system or user file, or plug-in defaults (PulseAudio, PipeWire, ...).
  const char* home = getenv("HOME");
  const char* config_home = getenv("XDG_CONFIG_HOME");
  if (path_exists("/etc/asound.conf") || path_exists("/usr/etc/asound.conf") ||
      has_entry("/usr/etc/alsa/conf.d", "") || has_entry("/var/lib/alsa/conf.d", "") ||
      exists_in(home, ".asoundrc") || exists_in(home, ".config/alsa/asoundrc") ||
      exists_in(config_home, "alsa/asoundrc") || has_entry("/etc/alsa/conf.d", "") ||
      has_entry("/usr/share/alsa/alsa.conf.d", ""))
    return false;
  // Sound server sockets, in every place the client libraries look.
  char user_dir[64];
  snprintf(user_dir, sizeof user_dir, "/run/user/%u", unsigned(getuid()));
  const char* const runtime_dirs[] = {getenv("XDG_RUNTIME_DIR"), getenv("PIPEWIRE_RUNTIME_DIR"),
                                      user_dir};
  for (const char* dir : runtime_dirs)
    if (exists_in(dir, "pipewire-0") || exists_in(dir, "pulse/native")) return false;
  if (exists_in(getenv("PULSE_RUNTIME_PATH"), "native") || path_exists("/run/pulse/native") ||
      path_exists("/var/run/pulse/native") || exists_in(home, ".pulse"))
    return false;
  char legacy_dir[4096];
  if (home != nullptr &&
      snprintf(legacy_dir, sizeof legacy_dir, "%s/.config/pulse", home) < int(sizeof legacy_dir)) {
    if (exists_in(legacy_dir, "client.conf")) return false;
    DIR* listing = opendir(legacy_dir);
    if (listing != nullptr) {
      // The per-machine runtime link, "<machine id>-runtime", holds the server's socket.
      bool server = false;
      while (const dirent* entry = readdir(listing)) {
        const size_t length = strlen(entry->d_name);
        if (length <= 8 || strcmp(entry->d_name + length - 8, "-runtime") != 0) continue;
        char socket_name[512];
        if (snprintf(socket_name, sizeof socket_name, "%s/native", entry->d_name) <
            int(sizeof socket_name))
          server = server || exists_in(legacy_dir, socket_name);
      }
      closedir(listing);
      if (server) return false;
    }
  }
  if (exists_in(config_home, "pulse/client.conf")) return false;
  // A server named in the system-wide client configuration, or one started on demand.
  if (client_conf_names_server("/etc/pulse/client.conf") ||
      has_entry("/etc/pulse/client.conf.d", ""))
    return false;
  if (path_exists("/usr/bin/pulseaudio") || path_exists("/usr/local/bin/pulseaudio")) return false;
  return true;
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

[[gnu::visibility("default")]] FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned int,
                                                                 int offset, int length) {
  if (!name) return nullptr;
  pthread_mutex_lock(&state_lock);
  if (!decoder_library_ready) decoder_library_ready = mpg123_init() == MPG123_OK;
  FSOUND_STREAM* stream = nullptr;
  for (FSOUND_STREAM& slot : streams) {
    if (!slot.in_use) {
      stream = &slot;
      stream->in_use = true;  // reserved; no channel refers to it until PlayEx
      break;
    }
  }
  const bool ready = decoder_library_ready;
  pthread_mutex_unlock(&state_lock);
  if (!stream) return nullptr;

  bool ok = false;
  struct stat info;
  stream->decoder = nullptr;
  stream->channel = -1;
  stream->fd = ready ? open(name, O_RDONLY | O_CLOEXEC) : -1;
  if (stream->fd >= 0 && fstat(stream->fd, &info) == 0 && S_ISREG(info.st_mode)) {
    stream->first = std::min<off_t>(std::max(offset, 0), info.st_size);
    stream->end = length > 0 ? std::min<off_t>(stream->first + length, info.st_size) : info.st_size;
    stream->cached = 0;
    int error;
    stream->decoder = mpg123_new(nullptr, &error);
  }
  if (stream->decoder) {
    mpg123_handle* d = stream->decoder;
    // Gapless: the encoder delay and padding recorded in the file are dropped, so the first
    // frame played is the first sample of the music. The decoder keeps the file's own rate
    // (its resampler loses the gapless trim) and always gives stereo; convert_frames does
    // the rate.
    mpg123_param(d, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_param(d, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    mpg123_param(d, MPG123_RESYNC_LIMIT, -1, 0);  // skip any stretch of damage, not give up
    mpg123_format_none(d);
    const long* rates;
    size_t rate_count;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i) {
      mpg123_format(d, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    int channel_count, encoding;
    ok = mpg123_replace_reader_handle(d, read_window, seek_window, nullptr) == MPG123_OK &&
         open_decoder(stream) && holds_mpeg_audio(d) && open_decoder(stream) &&
         mpg123_getformat(d, &stream->source_rate, &channel_count, &encoding) == MPG123_OK &&
         stream->source_rate > 0;
    stream->source_count = stream->source_next = 0;
    stream->decoder_done = stream->primed = stream->right_is_past_end = false;
  }
  if (ok) return stream;
  if (stream->decoder) mpg123_delete(stream->decoder);
  if (stream->fd >= 0) close(stream->fd);
  pthread_mutex_lock(&state_lock);
  stream->decoder = nullptr;
  stream->in_use = false;
  pthread_mutex_unlock(&state_lock);
  return nullptr;
}

[[gnu::visibility("default")]] int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream,
                                                        FSOUND_DSPUNIT*, bool startpaused) {
  pthread_mutex_lock(&state_lock);
  if (!valid_stream(stream) || !stream->decoder) {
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
  if (stream->channel >= 0) release_channel(stream->channel);
  release_channel(channel);
  Channel& c = channels[channel];
  c.stream = stream;
  c.paused = startpaused;
  // A pause that follows an unpaused start at once must find the stream still at its first
  // sample, so the first block is held back briefly; any FSOUND_SetPaused ends the wait.
  c.start_ns = startpaused ? 0 : monotonic_ns() + kStartDelayNs;
  c.frames_played = 0;
  stream->channel = channel;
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
    c.start_ns = 0;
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
