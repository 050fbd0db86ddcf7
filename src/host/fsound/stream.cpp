// MP3 streams: a byte window of a file, decoded by libmpg123 at the file's own rate and
// converted to the mix rate a block at a time as the mixer asks for frames.
#include "host/fsound/stream.h"

#include <errno.h>
#include <fcntl.h>
#include <mpg123.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/fsound/fsound.h"

namespace {

constexpr int kMaxStreams = 64;
constexpr int kProbeFrames = 8;      // frames checked by FSOUND_Stream_Open
constexpr int kStalledReads = 16;    // reads without progress that end a stream
constexpr int kSourceFrames = 1152;  // decoded frames buffered per stream
constexpr int kReadAhead = 16384;    // file bytes buffered per stream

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

// Slots of open streams. A slot's in_use is written under streams_lock; the rest belongs to
// FSOUND_Stream_Open until it returns the stream, then to the mixer.
pthread_mutex_t streams_lock = PTHREAD_MUTEX_INITIALIZER;
FSOUND_STREAM streams[kMaxStreams];
bool decoder_library_ready;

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

}  // namespace

bool stream_is_open(const FSOUND_STREAM* stream) {
  pthread_mutex_lock(&streams_lock);
  const bool open =
      stream >= streams && stream < streams + kMaxStreams && stream->in_use && stream->decoder;
  pthread_mutex_unlock(&streams_lock);
  return open;
}

// Interpolates linearly between source frames (an exact copy when the rates match).
int stream_render(FSOUND_STREAM* stream, int16_t* out, int frames, int mix_rate) {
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

extern "C" {

[[gnu::visibility("default")]] FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned int,
                                                                 int offset, int length) {
  if (!name) return nullptr;
  pthread_mutex_lock(&streams_lock);
  if (!decoder_library_ready) decoder_library_ready = mpg123_init() == MPG123_OK;
  FSOUND_STREAM* stream = nullptr;
  for (FSOUND_STREAM& slot : streams) {
    if (!slot.in_use) {
      stream = &slot;
      stream->in_use = true;  // reserved; the mixer sees it only after PlayEx
      break;
    }
  }
  const bool ready = decoder_library_ready;
  pthread_mutex_unlock(&streams_lock);
  if (!stream) return nullptr;

  bool ok = false;
  struct stat info;
  stream->decoder = nullptr;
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
    // (its resampler loses the gapless trim) and always gives stereo; stream_render does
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
  pthread_mutex_lock(&streams_lock);
  stream->decoder = nullptr;
  stream->in_use = false;
  pthread_mutex_unlock(&streams_lock);
  return nullptr;
}
}
