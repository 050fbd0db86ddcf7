// MP3 streams: a byte window of a file, fed to libmpg123 in chunks, decoded at the file's own
// rate and converted to the mix rate as the mixer asks for frames.
//
// Every decoded MPEG frame takes its place on the stream's timeline, counted in samples at the
// file's rate from the music's first sample, and the converter walks the timeline in order: the
// music's sample k is heard k samples after its sample 0, whatever the decoder met between.
// Where the decoder skipped bytes it could not decode, the frames those bytes held become
// silence of their duration: the bytes skipped, over the mean size of the frames before them,
// rounded to whole frames. Bytes that hold no music take no time: junk before the first frame,
// an ID3v2 tag, and junk that was added to the stream, which shows as a file longer than the
// stream size the encoder wrote in its Info frame.
//
// The work of one call is bounded. The decoder sees at most kRenderBudget new bytes per call of
// stream_render, and in a stretch it cannot decode no more bytes than the silence heard so far
// would have held (plus a margin), so junk costs work in proportion to the time it plays, never
// the size of the file at once. When the decoder is behind (more junk than the budget) the
// timeline still moves on in silence, and the music it finds later is played from its own place
// on it, not late.
#include "host/fsound/stream.h"

#include <errno.h>
#include <fcntl.h>
#include <mpg123.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "host/fsound/fsound.h"

namespace {

constexpr int kMaxStreams = 64;
constexpr off_t kFirstFrameSearch = off_t(16) << 20;  // bytes searched for the first frame
constexpr int kMaxFrameSamples = 1152;                // samples in the longest MPEG frame
constexpr int kFeedBytes = 16384;                     // file bytes fed to the decoder at a time
constexpr off_t kRenderBudget = 128 * 1024;           // new bytes per call of stream_render
constexpr off_t kScanMargin = 8192;  // bytes fed past what a damaged stretch has covered so far
constexpr int kStalledCalls = 16;    // decoder errors in a row that end a stream

// What an MPEG frame header says. Frames of one stream share version, layer, rate and
// mono-ness (their kind); bitrate and padding, so bytes, may change from frame to frame.
struct FrameHeader {
  int version;  // MPG123_1_0, MPG123_2_0 or MPG123_2_5
  int layer;    // 1 to 3
  long rate;    // Hz
  bool mono;
  int samples;  // samples per frame
  int bytes;    // frame size with its header; 0 for free format (not known from the header)
  int side_info_offset;  // Layer III: byte where the side information ends, from the header
};

}  // namespace

// An open stream: a byte window of a file and the decoder fed from it.
struct FSOUND_STREAM {
  bool in_use;
  int fd;
  off_t first;  // window start in the file, bytes
  off_t end;    // window end in the file (exclusive), bytes
  mpg123_handle* decoder;

  // Input. The decoder counts bytes from `origin`; `fed` is the next file byte it is given.
  off_t origin;
  off_t fed;
  bool wants_input;  // the decoder has used up what it was fed
  off_t budget;      // bytes it may still be fed in this call of stream_render
  int errors;        // decoder errors in a row
  unsigned char chunk[kFeedBytes];

  // What the stream is: the kind of its first frame, and from the encoder's Info frame (if
  // any) where the stream ends. A window longer than that holds junk that was added somewhere
  // (added_junk bytes of it not met yet); a shorter one lost missing_bytes somewhere.
  FrameHeader kind;
  bool has_info;         // the stream starts with an Info frame
  int64_t music_length;  // samples of music the Info frame records; -1 when unknown
  off_t stream_end;
  off_t added_junk;
  off_t missing_bytes;

  // Timeline, in samples at the file's rate from the music's first sample. source holds the
  // last decoded frame, placed at source_at; heard is the next sample the converter takes.
  off_t frame_end;          // byte after the last frame placed (before the first: -1)
  double mean_frame_bytes;  // running mean size of the frames placed
  off_t tag_at;             // byte where tag_bytes was last looked up (-1: never)
  off_t tag_bytes;          // size of an ID3v2 tag at tag_at, 0 for none
  int64_t heard;
  int64_t source_at;
  int source_count;
  int16_t source[kMaxFrameSamples * 2];  // decoded stereo samples
  bool ended;                            // nothing more to decode; the timeline stops at end_at
  int64_t end_at;

  // Conversion from the file's rate to the mix rate: output frame n lies at source position
  // n * source_rate / mix_rate, between source frames `left` and `right`, `phase` (32-bit
  // fraction) of the way; frame n = 0 is source frame 0 exactly.
  long source_rate;
  bool primed;             // left and right hold source frames
  bool right_is_past_end;  // left is the last frame of the stream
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

// Reads exactly bytes bytes of the window at `at`; false when they are not all there.
bool read_window(const FSOUND_STREAM* stream, unsigned char* buffer, int bytes, off_t at) {
  if (at < stream->first || at + bytes > stream->end) return false;
  return read_file(stream->fd, buffer, size_t(bytes), at) == bytes;
}

// Parses the 4 header bytes of an MPEG audio frame; false for anything else.
bool parse_header(const unsigned char* h, FrameHeader* out) {
  static constexpr short kBitrates[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static constexpr long kRates[3] = {44100, 48000, 32000};
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
  const int version_bits = (h[1] >> 3) & 3, layer_bits = (h[1] >> 1) & 3;
  const int bitrate_index = h[2] >> 4, rate_index = (h[2] >> 2) & 3;
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 15 || rate_index == 3) return false;
  const bool mpeg1 = version_bits == 3;
  out->version = mpeg1 ? MPG123_1_0 : version_bits == 2 ? MPG123_2_0 : MPG123_2_5;
  out->layer = 4 - layer_bits;
  out->rate = kRates[rate_index] >> (mpeg1 ? 0 : version_bits == 2 ? 1 : 2);
  out->mono = (h[3] >> 6) == 3;
  const long bitrate = 1000L * kBitrates[mpeg1 ? 0 : 1][out->layer - 1][bitrate_index];
  const int padding = (h[2] >> 1) & 1;
  if (out->layer == 1) {
    out->samples = 384;
    out->bytes = int((12 * bitrate / out->rate + padding) * 4);
  } else {
    const bool short_frames = out->layer == 3 && !mpeg1;
    out->samples = short_frames ? 576 : 1152;
    out->bytes = int((short_frames ? 72 : 144) * bitrate / out->rate + padding);
  }
  const int crc = (h[1] & 1) ? 0 : 2;
  out->side_info_offset = 4 + crc + (mpeg1 ? (out->mono ? 17 : 32) : (out->mono ? 9 : 17));
  return true;
}

FrameHeader header_of(const mpg123_frameinfo2& info) {
  FrameHeader h = {};
  h.version = info.version;
  h.layer = info.layer;
  h.rate = info.rate;
  h.mono = info.mode == MPG123_M_MONO;
  h.samples = info.layer == 1 ? 384 : info.layer == 3 && info.version != MPG123_1_0 ? 576 : 1152;
  h.bytes = info.framesize;
  return h;
}

bool same_kind(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.rate == b.rate && a.mono == b.mono;
}

// True when a frame header of kind's kind starts at byte `at`.
bool frame_at(const FSOUND_STREAM* stream, off_t at, const FrameHeader& kind) {
  unsigned char h[4];
  FrameHeader next;
  return read_window(stream, h, 4, at) && parse_header(h, &next) && same_kind(next, kind);
}

// True when a frame of kind's kind starts at byte `at`, or the window ends there.
bool frame_follows(const FSOUND_STREAM* stream, off_t at, const FrameHeader& kind) {
  return at == stream->end || frame_at(stream, at, kind);
}

// Size of an ID3v2 tag (header, body and footer) starting at byte `at`; 0 when there is none.
off_t id3v2_tag_bytes(const FSOUND_STREAM* stream, off_t at) {
  unsigned char h[10];
  if (!read_window(stream, h, 10, at) || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return 0;
  if (h[3] == 0xFF || h[4] == 0xFF || ((h[6] | h[7] | h[8] | h[9]) & 0x80)) return 0;
  const off_t body = (off_t(h[6]) << 21) | (off_t(h[7]) << 14) | (off_t(h[8]) << 7) | h[9];
  return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

uint32_t big_endian(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Looks for the encoder's Info (or Xing) frame in the kFeedBytes before first_frame, the first
// pair of frames the decoder found (frames inside the encoder delay are decoded but not given,
// and damage may have cost the frames after the Info frame), and takes the stream size it
// records: the stream then ends at stream_end, and the window holds added junk or misses bytes
// where it is longer or shorter. Returns where the stream starts: at its Info frame, else at
// first_frame.
off_t read_stream_size(FSOUND_STREAM* stream, off_t first_frame) {
  stream->has_info = false;
  stream->stream_end = stream->end;
  stream->added_junk = stream->missing_bytes = 0;
  const off_t from = std::max(stream->first, first_frame - kFeedBytes);
  const int span = int(first_frame - from);
  unsigned char* bytes = stream->chunk;
  if (span < 4 || !read_window(stream, bytes, span, from)) return first_frame;
  for (int at = 0; at + 4 <= span; ++at) {
    FrameHeader h;
    if (!parse_header(bytes + at, &h) || h.layer != 3 || !same_kind(h, stream->kind) ||
        at + h.side_info_offset + 16 > span)
      continue;
    const unsigned char* tag = bytes + at + h.side_info_offset;
    const bool info = (tag[0] == 'I' && tag[1] == 'n' && tag[2] == 'f' && tag[3] == 'o') ||
                      (tag[0] == 'X' && tag[1] == 'i' && tag[2] == 'n' && tag[3] == 'g');
    const uint32_t flags = big_endian(tag + 4);
    if (!info || flags > 15) continue;
    const uint32_t size = big_endian(tag + ((flags & 1) ? 12 : 8));
    const off_t stream_end = from + at + off_t(size);
    if ((flags & 2) && size > 0) {
      stream->stream_end = std::min(stream_end, stream->end);
      stream->added_junk = std::max<off_t>(stream->end - stream_end, 0);
      stream->missing_bytes = std::max<off_t>(stream_end - stream->end, 0);
    }
    stream->has_info = true;
    return from + at;
  }
  return first_frame;
}

// Feeds the decoder its next chunk of the window; false at the window's end or on a read error.
bool feed_decoder(FSOUND_STREAM* stream) {
  const int want = int(std::min<off_t>(kFeedBytes, stream->end - stream->fed));
  const ssize_t got =
      want > 0 ? read_file(stream->fd, stream->chunk, size_t(want), stream->fed) : 0;
  if (got <= 0 || mpg123_feed(stream->decoder, stream->chunk, size_t(got)) != MPG123_OK)
    return false;
  stream->fed += got;
  stream->budget -= got;
  return true;
}

// (Re)opens the decoder on the stream's window, fed from byte origin on.
bool open_decoder(FSOUND_STREAM* stream, off_t origin) {
  stream->origin = stream->fed = origin;
  stream->wants_input = true;
  stream->errors = 0;
  return mpg123_open_feed(stream->decoder) == MPG123_OK;
}

// Bytes of the damaged stretch from `from` to `to` that take no time: an ID3v2 tag at its
// start, then added junk while the stream's recorded size says this is still inside it. With
// use, the added junk counted is used up.
off_t timeless_bytes(FSOUND_STREAM* stream, off_t from, off_t to, bool use) {
  if (stream->tag_at != from) {
    stream->tag_at = from;
    stream->tag_bytes = id3v2_tag_bytes(stream, from);
  }
  off_t timeless = std::min(stream->tag_bytes, to - from);
  if (from < stream->stream_end) {
    const off_t junk = std::min(stream->added_junk, to - from - timeless);
    timeless += junk;
    if (use) stream->added_junk -= junk;
  }
  return timeless;
}

// Whole frames of music the bytes from `from` to `to` held, the decoder having skipped them.
// Between two frames the stretch also counts the bytes the window is missing, if any: bytes
// cut out of the stream are music lost there (the first damage met takes them all).
int64_t lost_frames(FSOUND_STREAM* stream, off_t from, off_t to, bool between_frames) {
  if (stream->frame_end < 0 || to <= from) return 0;
  off_t skipped = to - from - timeless_bytes(stream, from, to, true);
  if (between_frames) {
    skipped += stream->missing_bytes;
    stream->missing_bytes = 0;
  }
  return std::llround(double(skipped) / stream->mean_frame_bytes);
}

// The byte up to which the decoder may be fed: the stretch after the last frame placed may be
// searched as far as its timeless bytes, the bytes the silence heard since would have held, and
// a margin for the frame that ends it.
off_t feed_limit(FSOUND_STREAM* stream) {
  if (stream->frame_end < 0) return stream->end;
  const off_t from = stream->frame_end;
  const int64_t silent = stream->heard + 1 - (stream->source_at + stream->source_count);
  off_t limit = from + kScanMargin + timeless_bytes(stream, from, stream->end, false);
  if (silent > 0) limit += off_t(double(silent) / stream->kind.samples * stream->mean_frame_bytes);
  return limit;
}

// Ends the stream after the last frame placed and the silence of any trailing damage.
void end_stream(FSOUND_STREAM* stream) {
  stream->ended = true;
  stream->end_at =
      stream->source_at + stream->source_count +
      lost_frames(stream, stream->frame_end, stream->end, false) * stream->kind.samples;
}

// Places the frame just decoded on the timeline. False when it is junk that looked like a
// frame: a frame of another kind than the stream's, or one found after damage, that is not
// followed by another frame of its kind. A change of kind that is followed (a file made of
// parts at different rates) is taken: the timeline goes on in the new kind's samples.
bool place_frame(FSOUND_STREAM* stream, const unsigned char* audio, size_t bytes) {
  mpg123_frameinfo2 info;
  if (mpg123_info2(stream->decoder, &info) != MPG123_OK || info.framesize <= 0) return false;
  const FrameHeader h = header_of(info);
  const off_t at = stream->origin + mpg123_framepos(stream->decoder);
  const off_t after = at + h.bytes;
  const bool new_kind = !same_kind(h, stream->kind);
  const bool after_damage = stream->frame_end >= 0 && at != stream->frame_end;
  if ((new_kind || after_damage) && !frame_follows(stream, after, h)) return false;
  int64_t place = stream->source_at + stream->source_count;
  if (stream->frame_end < 0)
    stream->music_length = stream->has_info ? int64_t(mpg123_length(stream->decoder)) : -1;
  if (new_kind) {
    stream->kind = h;
    stream->mean_frame_bytes = h.bytes;
  } else {
    place += lost_frames(stream, stream->frame_end, at, true) * h.samples;
  }
  stream->frame_end = after;
  if (stream->mean_frame_bytes <= 0) stream->mean_frame_bytes = h.bytes;
  stream->mean_frame_bytes += (h.bytes - stream->mean_frame_bytes) / 16;
  stream->source_rate = h.rate;
  stream->source_at = place;
  stream->source_count = int(std::min<size_t>(bytes / 4, kMaxFrameSamples));
  std::copy_n(reinterpret_cast<const int16_t*>(audio), 2 * stream->source_count, stream->source);
  return true;
}

// Decodes up to the next frame that takes a place on the timeline. False when that needs more
// bytes than the decoder may be fed now; true when a frame was placed or the stream ended.
bool decode_next_frame(FSOUND_STREAM* stream) {
  for (;;) {
    if (stream->wants_input) {
      if (stream->fed >= stream->end) {
        end_stream(stream);
        return true;
      }
      if (stream->budget <= 0 || stream->fed >= feed_limit(stream)) return false;
      if (!feed_decoder(stream)) {
        end_stream(stream);
        return true;
      }
      stream->wants_input = false;
    }
    off_t number;
    unsigned char* audio;
    size_t bytes = 0;
    const int result = mpg123_decode_frame(stream->decoder, &number, &audio, &bytes);
    if (result == MPG123_NEED_MORE) {
      stream->wants_input = true;
    } else if (result == MPG123_OK) {
      stream->errors = 0;
      if (place_frame(stream, audio, bytes)) return true;
    } else if (result != MPG123_NEW_FORMAT) {
      if (result == MPG123_DONE || ++stream->errors == kStalledCalls) {
        end_stream(stream);
        return true;
      }
    }
  }
}

// Takes the stream's next timeline sample: music, or silence where the music was lost or the
// decoder has not got that far yet. False at the stream's end.
bool pull_source_frame(FSOUND_STREAM* stream, int16_t* frame) {
  // The music ends after the length its Info frame records, unless another frame follows (a
  // file made of parts): the decoder finds that end by counting frames, which damage upsets,
  // and what follows may be junk.
  if (stream->heard == stream->music_length && !stream->ended &&
      !frame_at(stream, stream->frame_end, stream->kind)) {
    stream->ended = true;
    stream->end_at = stream->heard;
  }
  while (!stream->ended && stream->heard >= stream->source_at + stream->source_count) {
    if (!decode_next_frame(stream)) break;
  }
  if (stream->ended && stream->heard >= stream->end_at) return false;
  const int64_t i = stream->heard - stream->source_at;
  const bool music = i >= 0 && i < stream->source_count;
  frame[0] = music ? stream->source[2 * i] : 0;
  frame[1] = music ? stream->source[2 * i + 1] : 0;
  ++stream->heard;
  return true;
}

// True when the decoder finds real MPEG audio within the first kFirstFrameSearch bytes after
// any ID3v2 tag: two frames of one kind, the second starting where the first ends (random
// bytes occasionally look like one frame, never like a run of them). Gives the first frame of
// that pair, its kind and place: damage before it is junk before the music.
bool holds_mpeg_audio(FSOUND_STREAM* stream, off_t* first_frame) {
  const off_t search_end =
      stream->first + id3v2_tag_bytes(stream, stream->first) + kFirstFrameSearch;
  bool have_previous = false;
  FrameHeader previous = {};
  off_t previous_at = 0;
  for (;;) {
    if (stream->wants_input) {
      if (stream->fed >= search_end || !feed_decoder(stream)) return false;
      stream->wants_input = false;
    }
    off_t number;
    unsigned char* audio;
    size_t bytes;
    const int result = mpg123_decode_frame(stream->decoder, &number, &audio, &bytes);
    if (result == MPG123_NEED_MORE) {
      stream->wants_input = true;
      continue;
    }
    if (result == MPG123_NEW_FORMAT) continue;
    if (result != MPG123_OK) return false;
    mpg123_frameinfo2 info;
    if (mpg123_info2(stream->decoder, &info) != MPG123_OK || info.framesize <= 0) continue;
    const FrameHeader h = header_of(info);
    const off_t at = stream->origin + mpg123_framepos(stream->decoder);
    if (have_previous && same_kind(h, previous) && at == previous_at + previous.bytes) {
      stream->kind = previous;
      *first_frame = previous_at;
      return true;
    }
    have_previous = true;
    previous = h;
    previous_at = at;
  }
}

void start_timeline(FSOUND_STREAM* stream) {
  stream->frame_end = -1;
  stream->mean_frame_bytes = 0;
  stream->tag_at = -1;
  stream->heard = stream->source_at = 0;
  stream->source_count = 0;
  stream->ended = false;
  stream->end_at = 0;
  stream->music_length = -1;
  stream->source_rate = stream->kind.rate;
  stream->primed = stream->right_is_past_end = false;
}

}  // namespace

bool stream_is_open(const FSOUND_STREAM* stream) {
  // Compared as addresses: a pointer from elsewhere may not be compared with the table's.
  const uintptr_t at = reinterpret_cast<uintptr_t>(stream);
  const uintptr_t table = reinterpret_cast<uintptr_t>(streams);
  const bool in_table =
      at >= table && at < table + sizeof streams && (at - table) % sizeof(FSOUND_STREAM) == 0;
  pthread_mutex_lock(&streams_lock);
  const bool open = in_table && stream->in_use && stream->decoder;
  pthread_mutex_unlock(&streams_lock);
  return open;
}

// Interpolates linearly between source frames (an exact copy when the rates match).
int stream_render(FSOUND_STREAM* stream, int16_t* out, int frames, int mix_rate) {
  stream->budget = kRenderBudget;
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
    stream->phase += (uint64_t(stream->source_rate) << 32) / uint64_t(mix_rate);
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

  // Only a regular file is opened, and never in a way that can block: a FIFO, a device or a
  // directory is refused before open (and again after, should the name have changed meanwhile).
  bool ok = false;
  struct stat info;
  stream->decoder = nullptr;
  stream->fd = -1;
  if (ready && stat(name, &info) == 0 && S_ISREG(info.st_mode))
    stream->fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (stream->fd >= 0 && fstat(stream->fd, &info) == 0 && S_ISREG(info.st_mode)) {
    stream->first = std::min<off_t>(std::max(offset, 0), info.st_size);
    stream->end = length > 0 ? std::min<off_t>(stream->first + length, info.st_size) : info.st_size;
    int error;
    stream->decoder = mpg123_new(nullptr, &error);
  }
  if (stream->decoder) {
    mpg123_handle* d = stream->decoder;
    // Gapless: the encoder delay and padding recorded in the file are dropped, so the first
    // frame played is the first sample of the music. The decoder keeps the file's own rate
    // (its resampler loses the gapless trim) and always gives stereo; stream_render does
    // the rate. Tags are skipped, not read; how far the decoder searches through damage is
    // bounded by what it is fed.
    mpg123_param(d, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0);
    mpg123_param(d, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    mpg123_param(d, MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_param(d, MPG123_FEEDBUFFER, kFeedBytes, 0);
    mpg123_format_none(d);
    const long* rates;
    size_t rate_count;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i) {
      mpg123_format(d, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // Found, the music is decoded again from its start, past any junk before it.
    off_t first_frame = 0;
    ok = open_decoder(stream, stream->first) && holds_mpeg_audio(stream, &first_frame) &&
         open_decoder(stream, read_stream_size(stream, first_frame));
    if (ok) start_timeline(stream);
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
