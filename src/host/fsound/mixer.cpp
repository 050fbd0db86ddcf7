// The mixer of the sound component: channels, the mix of every playing channel, the two ways
// it is paced (SDL's audio output or a thread of its own in real time), and where each playing
// channel is heard.
//
// One mixer, `mix_block`, advances every playing channel by a block of frames whose first frame
// is heard at a known moment of the monotonic clock. With a sound device it runs in SDL's audio
// callback (a buffer of at most 25 ms), which knows that moment: the callback's time plus what
// is queued in the device before the block. Without one, or while the device has stopped taking
// samples, a detached pacing thread runs it against the monotonic clock, so streams are consumed
// at real-time pace and the output is discarded. Streams decode inside the mixer, a block at a
// time.
//
// A playing channel is tied to the clock: the frame it played when it was un-paused is heard at
// a moment fixed then (anchor_ns), and each later frame 1/mix_rate s after the one before, by
// the clock, whatever happens to the output. Each block compares the frame the channel is about
// to play with the one due at the block's moment. Frames whose time has passed (a stop of the
// process, a stall or an underrun of the device) are skipped: decoded and dropped, as the pacer
// does. A device that plays slower or faster than the clock makes the difference grow slowly;
// past a few milliseconds it is taken back by dropping or repeating single frames, each where
// the music changes least, no more than one in 64.
//
// SDL's device is opened on a thread of its own and waited for a bounded time, so an output that
// cannot be opened at once (a sound server that never answers, a FIFO nobody reads) leaves the
// component playing without a device instead of holding the caller.
//
// All state sits in fixed static arrays of plain data guarded by one mutex: nothing has a
// destructor and the threads are detached, never joined. At exit() the device is closed first
// (close_device_at_exit), so exit() is safe at any moment of playback.
//
// This file implements FSOUND_SetDriver, FSOUND_Init, FSOUND_Close, FSOUND_Stream_PlayEx,
// FSOUND_SetPaused and the lumatide_fsound_* operations of fsound.h, and the probe of
// fsound_probe.h; others call nothing else here.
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
#include <cmath>
#include <cstdint>

#include "host/fsound/fifo_output.h"
#include "host/fsound/fsound.h"
#include "host/fsound/fsound_probe.h"
#include "host/fsound/output_probe.h"
#include "host/fsound/stream.h"

namespace {

constexpr int kMaxChannels = 32;
constexpr int kBlockFrames = 4096;            // largest block the mixer renders at once
constexpr double kDeviceLatency = 0.025;      // upper bound of the device buffer, seconds
constexpr int64_t kPaceTickNs = 5'000'000;    // pacing thread period
constexpr int64_t kHoldCpuNs = 20'000'000;    // caller CPU time that ends a held start
constexpr int64_t kHoldLookNs = 500'000'000;  // interval between looks at a held start's caller
constexpr int64_t kOpenWaitNs = 400'000'000;  // longest wait for SDL to open the device
constexpr int64_t kFirstCallbackWaitNs = 100'000'000;  // longest wait for its first callback
constexpr int64_t kAsleepNs = 50'000'000;    // a pacing tick this late: the process was stopped
constexpr int64_t kStallNs = 150'000'000;    // a device silent this long has stopped taking
constexpr int64_t kFifoWaitNs = 10'000'000;  // past its period: SDL waits on a full FIFO
constexpr double kPaceRise = 0.02;           // device_heard_ns: how fast a late pace is followed

// Placement of a channel against the clock, in milliseconds of music: ahead or behind by more
// than kJumpMs is put right at once, by more than kDriftStartMs taken back by single frames
// until within kDriftEndMs. The difference is smoothed over a few blocks (kLeadSmoothing).
constexpr double kJumpMs = 10.0;
constexpr double kDriftStartMs = 3.0;
constexpr double kDriftEndMs = 0.5;
constexpr double kLeadSmoothing = 0.25;
constexpr double kStartToleranceMs = 1.5;  // a start this much early is not moved
constexpr int kFramesPerAdjustment = 64;   // at most one frame dropped or repeated in so many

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
  // Where a playing channel is heard: its frame anchor_frame at anchor_ns (monotonic clock).
  int64_t anchor_ns;
  long long anchor_frame;
  bool starting;  // not yet played since it was anchored: it starts exactly on time
  double lead;    // smoothed frames played beyond those due (negative: behind)
  int adjusting;  // +1 dropping frames, -1 repeating frames, 0 neither
};

pthread_mutex_t state_lock = PTHREAD_MUTEX_INITIALIZER;

// Written by the API calls, the mixer and the pacing thread, always under state_lock.
Channel channels[kMaxChannels];
int channel_limit = kMaxChannels;  // set by FSOUND_Init
int mix_rate = 44100;              // output rate in Hz, set by FSOUND_Init
bool device_open;                  // SDL's audio device runs the mixer
bool device_silent;                // the device has stopped taking samples: the pacer mixes
int device_block_frames;           // frames of the buffer the device granted
long long device_frames;           // frames mixed for the device since it opened
int64_t last_callback_ns;          // when the device last asked for frames (0: never)
int64_t next_heard_ns;             // when the next frame mixed for the device will be heard
int64_t device_delay_ns;           // last callback: from its time to its first frame heard
int fifo_queued_at_callback;       // FIFO output: bytes it held at the last callback
long long fifo_unwritten;          // frames mixed that SDL has not written into it yet
int fifo_last_block;               // frames mixed at the last callback
bool pace_known;                   // pace_base_ns holds the device's pace
int64_t pace_base_ns;              // device_heard_ns: its pace, in ns
bool pacer_running;                // the pacing thread exists
int64_t pace_origin_ns;            // pacing: time at which pace_frames was 0
int64_t pace_frames;               // pacing: frames rendered since pace_origin_ns
int64_t pace_tick_ns;              // pacing: the last tick
int64_t awake_since_ns;            // pacing: since when the thread has ticked on time
int tap_fd = -2;                   // output tap: -2 not yet looked up, -1 none
bool tap_recording;                // a channel has been heard, the tap writes every block
bool exit_hook_set;                // close_device_at_exit is registered

// Draining a FIFO output whose player has stopped (drain_stopped_fifo).
struct FifoDrain {
  int queued;           // bytes the FIFO held at the last look (after any take)
  int64_t consumed_ns;  // when they last went down
  bool draining;
  int64_t origin_ns;           // when draining began
  int64_t drained_frames;      // frames taken since
  long long device_frames_at;  // device_frames at the last look
  long long taken_by_others;   // bytes gone that neither SDL's writes nor our takes explain
};
FifoDrain fifo;

// Mixer scratch, used only under state_lock. A channel's block is rendered with room for the
// frames an adjustment drops.
int32_t mix_sum[kBlockFrames * 2];
int16_t decode_buffer[(kBlockFrames + kBlockFrames / kFramesPerAdjustment + 1) * 2];
int16_t channel_buffer[kBlockFrames * 2];
int16_t pace_buffer[kBlockFrames * 2];

int64_t nanoseconds(const timespec& ts) {
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return nanoseconds(ts);
}

int64_t frames_to_ns(int64_t frames) {
  return frames * 1'000'000'000 / mix_rate;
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

// Ties a channel to the clock: the frame it plays next is heard at heard_ns.
void anchor_channel(Channel& c, int64_t heard_ns) {
  c.anchor_ns = heard_ns;
  c.anchor_frame = c.frames_played;
  c.starting = true;
  c.lead = 0;
  c.adjusting = 0;
}

// When a frame mixed from now on will be heard at the earliest: with a device, the frame after
// the last block it was given (or, if that moment has passed, now and half the device's last
// delay); without one, the moment the pacer's next frame is due.
int64_t earliest_heard_ns(int64_t now_ns) {
  if (!device_open || device_silent) return pace_origin_ns + frames_to_ns(pace_frames);
  if (last_callback_ns == 0) return now_ns;
  return std::max(next_heard_ns, now_ns + device_delay_ns / 2);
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

// Takes frames of the channel's stream and drops them. Returns false when the stream ended.
bool skip_frames(Channel& c, long long frames) {
  while (frames > 0) {
    const int block = int(std::min<long long>(frames, kBlockFrames));
    const int got = stream_render(c.stream, decode_buffer, block, mix_rate);
    c.frames_played += got;
    frames -= got;
    if (got < block) return false;
  }
  return true;
}

// How much removing (drop) or doubling (repeat) frame i of a stereo buffer changes the waveform:
// the step it leaves between its neighbours.
int adjustment_cost(const int16_t* s, int i, bool drop) {
  const int before = drop ? i - 1 : i;
  int cost = 0;
  for (int ch = 0; ch < 2; ++ch) cost += std::abs(s[2 * (i + 1) + ch] - s[2 * before + ch]);
  return cost;
}

// Renders frames of the channel into out, `change` frames fewer (repeated, change < 0) or more
// (dropped, change > 0) taken from the stream. In each stretch of kFramesPerAdjustment frames at
// most one frame is dropped or repeated, the one whose change leaves the smallest step. Returns
// the frames written (fewer at the stream's end).
int render_adjusted(Channel& c, int16_t* out, int frames, int change) {
  const int take = frames + change;
  const int got = stream_render(c.stream, decode_buffer, take, mix_rate);
  c.frames_played += got;
  if (change == 0 || got < take) {
    const int written = std::min(got, frames);
    std::copy_n(decode_buffer, 2 * written, out);
    return written;
  }
  const bool drop = change > 0;
  const int count = std::abs(change);
  const int stretch = take / count;  // at least kFramesPerAdjustment
  int from = 0, to = 0;
  for (int k = 0; k < count; ++k) {
    const int begin = k * stretch, end = k == count - 1 ? take - 1 : begin + stretch;
    int best = std::max(begin, 1), best_cost = 1 << 30;
    for (int i = std::max(begin, 1); i < end; ++i) {
      const int cost = adjustment_cost(decode_buffer, i, drop);
      if (cost < best_cost) best_cost = cost, best = i;
    }
    // Copy up to the chosen frame, then skip it or copy it twice.
    const int upto = drop ? best : best + 1;
    std::copy_n(decode_buffer + 2 * from, 2 * (upto - from), out + 2 * to);
    to += upto - from;
    from = upto;
    if (drop) {
      ++from;
    } else {
      out[2 * to] = decode_buffer[2 * best];
      out[2 * to + 1] = decode_buffer[2 * best + 1];
      ++to;
    }
  }
  std::copy_n(decode_buffer + 2 * from, 2 * (take - from), out + 2 * to);
  return frames;
}

// Renders a playing channel's part of a block whose first frame is heard at heard_ns into
// channel_buffer (silence where the channel waits). Returns false once its stream has ended.
bool render_channel(Channel& c, int frames, int64_t heard_ns) {
  std::fill(channel_buffer, channel_buffer + 2 * frames, 0);
  const double frames_per_ns = mix_rate * 1e-9;
  // Frames played beyond those due at the block's first frame.
  const double due = double(c.anchor_frame) + double(heard_ns - c.anchor_ns) * frames_per_ns;
  const double lead = double(c.frames_played) - due;
  const double jump = kJumpMs * 1e-3 * mix_rate;
  int wait = 0, change = 0;
  if (c.starting || std::abs(lead) > jump) {
    // Exactly into place: wait for the channel's moment, or skip what should have been heard.
    // A start that is early by a fraction of a millisecond, or late by less than a jump, begins
    // at once from its frame (the frame is then taken back like a drift), so that the first
    // frame after an un-pause is always heard.
    const bool start_now = c.starting && lead < kStartToleranceMs * 1e-3 * mix_rate && lead > -jump;
    const long long frames_off = start_now ? 0 : std::llround(lead);
    if (frames_off > 0) wait = int(std::min<long long>(frames_off, frames));
    if (frames_off < 0 && !skip_frames(c, -frames_off)) return false;
    c.lead = start_now ? lead : 0;
    c.adjusting = 0;
  } else {
    c.lead += kLeadSmoothing * (lead - c.lead);
    const double drift_start = kDriftStartMs * 1e-3 * mix_rate;
    const double drift_end = kDriftEndMs * 1e-3 * mix_rate;
    if (c.adjusting == 0 && std::abs(c.lead) > drift_start) c.adjusting = c.lead < 0 ? 1 : -1;
    if (c.adjusting != 0 && c.adjusting * c.lead > -drift_end) c.adjusting = 0;
    if (c.adjusting != 0) {
      const int most = frames / kFramesPerAdjustment;
      change = c.adjusting * std::min(most, int(std::ceil(std::abs(c.lead) - drift_end)));
      c.lead += change;
    }
  }
  if (wait == frames) return true;
  c.starting = false;
  const int want = frames - wait;
  return render_adjusted(c, channel_buffer + 2 * wait, want, want > 0 ? change : 0) == want;
}

// Mixes the next frames (at most kBlockFrames) of every audible channel into out, saturating;
// its first frame is heard at heard_ns. Called with state_lock held.
void mix_block(int16_t* out, int frames, int64_t heard_ns, int64_t now_ns) {
  std::fill(mix_sum, mix_sum + 2 * frames, 0);
  bool heard = false;
  for (int i = 0; i < channel_limit; ++i) {
    Channel& c = channels[i];
    if (!c.stream || c.paused) continue;
    if (c.held) {
      if (!hold_ends(c, now_ns)) continue;
      c.held = false;
      anchor_channel(c, heard_ns);
    }
    const bool was_starting = c.starting;
    const bool goes_on = render_channel(c, frames, heard_ns);
    heard = heard || !was_starting || !c.starting;
    for (int s = 0; s < 2 * frames; ++s) mix_sum[s] += channel_buffer[s];
    if (!goes_on) release_channel(i);
  }
  for (int s = 0; s < 2 * frames; ++s) out[s] = int16_t(std::clamp(mix_sum[s], -32768, 32767));
  if (heard) tap_recording = true;
  if (tap_recording) write_tap(out, frames);
}

// When the first frame of the block the device asks for at now_ns will be heard. A FIFO says
// what it holds; any other device is taken to hold two of its buffers when it calls back, at
// the pace of its earliest callbacks (a late callback does not make the music late). A callback
// long after the one before starts the pace afresh (the device ran dry).
int64_t device_heard_ns(int64_t now_ns, int frames) {
  const int64_t period_ns = frames_to_ns(frames);
  if (last_callback_ns != 0 && now_ns - last_callback_ns > 4 * period_ns + kStallNs / 3)
    pace_known = false;
  if (fifo_output_active()) {
    // Read the queue between two clock readings, so that a thread descheduled in between
    // does not misplace it.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int queued = fifo_output_queued_bytes();
      const int64_t after = monotonic_ns();
      if (queued >= 0 && (after - now_ns < 200'000 || attempt == 2)) {
        // SDL may hold our blocks before it writes them (a device buffer of several of ours):
        // what it wrote since the last callback is what the FIFO gained and the player took
        // in between, in whole blocks; what it did not write yet is heard before this block.
        const int block_bytes = frames * 4;
        if (last_callback_ns != 0) {
          const double took = double(now_ns - last_callback_ns) * 1e-9 * mix_rate * 4;
          const double gained = double(queued - fifo_queued_at_callback) + took;
          const long long written = std::max<long long>(std::llround(gained / block_bytes), 0);
          fifo_unwritten = std::clamp<long long>(
              fifo_unwritten + fifo_last_block - written * frames, 0, 8LL * frames);
        }
        fifo_queued_at_callback = queued;
        fifo_last_block = frames;
        return (now_ns + after) / 2 + frames_to_ns(queued / 4 + fifo_unwritten);
      }
      now_ns = after;
    }
  }
  // The device's pace: callback time less the time of the frames mixed before it. It follows
  // an earlier callback at once and a later one only slowly (kPaceRise of the time passed), as
  // a late callback is the rule on a busy machine and an early one is not.
  const int64_t base = now_ns - frames_to_ns(device_frames);
  if (pace_known) {
    pace_base_ns = std::min(base, pace_base_ns + int64_t((now_ns - last_callback_ns) * kPaceRise));
  } else {
    pace_base_ns = base;
    pace_known = true;
  }
  return pace_base_ns + frames_to_ns(device_frames) + 2 * frames_to_ns(device_block_frames);
}

void fill_device(void*, Uint8* stream, int bytes) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int frames = bytes / 4;
  pthread_mutex_lock(&state_lock);
  const int64_t now = monotonic_ns();
  int64_t heard = device_heard_ns(now, frames);
  last_callback_ns = now;
  device_silent = false;
  device_delay_ns = heard - now;
  while (frames > 0) {
    const int block = std::min(frames, kBlockFrames);
    mix_block(out, block, heard, now);
    out += 2 * block;
    frames -= block;
    device_frames += block;
    heard += frames_to_ns(block);
  }
  next_heard_ns = heard;
  pthread_mutex_unlock(&state_lock);
}

void restart_pacing(int64_t now_ns) {
  pace_origin_ns = now_ns;
  pace_frames = 0;
}

// Renders and discards exactly as many frames as real time has passed, the first of them heard
// (as it were) at the time it was due.
void pace(int64_t now_ns) {
  const int64_t due = (now_ns - pace_origin_ns) * mix_rate / 1'000'000'000;
  while (pace_frames < due) {
    const int block = int(std::min<int64_t>(due - pace_frames, kBlockFrames));
    mix_block(pace_buffer, block, pace_origin_ns + frames_to_ns(pace_frames), now_ns);
    pace_frames += block;
  }
  if (pace_frames >= mix_rate) {  // keep the products above far from overflow
    pace_origin_ns += 1'000'000'000;
    pace_frames -= mix_rate;
  }
}

bool any_channel_playing() {
  for (int i = 0; i < channel_limit; ++i)
    if (channels[i].stream && !channels[i].paused) return true;
  return false;
}

// Gives room in a FIFO output that its player has stopped reading: SDL's thread blocks writing
// into the full FIFO, and SDL_Quit waits for that thread. A player has stopped when the FIFO is
// too full for SDL's next block and has not gone down for a period and a margin. Then the
// oldest bytes (music whose time has passed) are taken at the rate a player would take them, so
// SDL goes on at its own pace, the channels stay in time, and what the FIFO holds when the
// player reads again is the music of that moment. A player that reads again empties the FIFO
// faster than SDL fills it, or takes what neither SDL's writes nor these takes account for:
// draining ends.
void drain_stopped_fifo(int64_t now_ns) {
  const int block_bytes = device_block_frames * 4;
  const int queued = fifo_output_queued_bytes();
  if (queued < 0) return;
  if (!fifo.draining) {
    if (queued < fifo.queued || fifo.consumed_ns == 0) fifo.consumed_ns = now_ns;
    fifo.queued = queued;
    const bool blocked = queued > fifo_output_capacity() - block_bytes;
    const int64_t waited = now_ns - std::max(fifo.consumed_ns, awake_since_ns);
    if (!blocked || waited <= frames_to_ns(device_block_frames) + kFifoWaitNs) return;
    fifo.draining = true;
    fifo.origin_ns = now_ns;
    fifo.drained_frames = 0;
    fifo.device_frames_at = device_frames;
    const int taken = fifo_output_take(queued - (fifo_output_capacity() - block_bytes));
    fifo.queued = queued - taken;
    return;
  }
  // What the FIFO lost since the last look beyond our takes: what SDL mixed since, less what
  // it gained. Added up, that is what a player took, give or take the blocks SDL holds before
  // writing them (a few of ours, never more than the FIFO and four blocks).
  const long long written = 4 * (device_frames - fifo.device_frames_at);
  fifo.device_frames_at = device_frames;
  fifo.taken_by_others += fifo.queued + written - queued;
  // While the player is away SDL keeps the FIFO nearly full; one that runs low is read again.
  const bool read_again = queued < 2 * block_bytes;
  if (read_again || fifo.taken_by_others > fifo_output_capacity() + 4 * block_bytes) {
    fifo = {};
    fifo.consumed_ns = now_ns;
    fifo.queued = queued;
    return;
  }
  const int64_t due = (now_ns - fifo.origin_ns) * mix_rate / 1'000'000'000 - fifo.drained_frames;
  const int taken = fifo_output_take(int(std::min<int64_t>(due * 4, queued)));
  fifo.drained_frames += taken / 4;
  fifo.queued = queued - taken;
}

// Watches the device while it is open. One that has taken nothing for kStallNs, while this
// thread was awake to see it, has stopped: the pacer keeps the channels in time until it calls
// back again.
void watch_device(int64_t now_ns) {
  const int64_t since = std::max(last_callback_ns, awake_since_ns);
  if (fifo_output_active()) drain_stopped_fifo(now_ns);
  if (!device_silent && last_callback_ns != 0 && now_ns - since > kStallNs &&
      any_channel_playing()) {
    device_silent = true;
    restart_pacing(now_ns);
  }
}

void* pace_and_watch(void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) {
    const timespec tick = {0, kPaceTickNs};
    nanosleep(&tick, nullptr);
    pthread_mutex_lock(&state_lock);
    const int64_t now = monotonic_ns();
    // A late tick (the process was stopped, or this thread kept from a CPU) is no evidence
    // that the device has stopped.
    if (now - pace_tick_ns > kAsleepNs) awake_since_ns = now;
    pace_tick_ns = now;
    if (device_open) watch_device(now);
    if (!device_open || device_silent) {
      pace(now);
    } else {
      restart_pacing(now);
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
  const int64_t now = monotonic_ns();
  restart_pacing(now);
  pace_tick_ns = awake_since_ns = now;
  pacer_running = pthread_create(&thread, &attr, pace_and_watch, nullptr) == 0;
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

// An opening of SDL's device, on a thread of its own (open_device_thread) so that the caller
// waits only so long. Written under opening_lock.
pthread_mutex_t opening_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t opening_done = PTHREAD_COND_INITIALIZER;
struct Opening {
  bool pending;    // a thread is opening the device
  bool finished;   // it has finished
  bool opened;     // and the device is open
  bool abandoned;  // FSOUND_Init stopped waiting: a late success is left unused, paused
  int rate;
  int granted_frames;
};
Opening opening;

// Opens SDL's audio output for the mixer; false when there is no usable device.
bool open_device(int rate, int* granted_frames) {
  if (surely_no_audio_output()) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
  if (!fifo_output_prepare()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioSpec wanted = {};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = device_buffer_frames(rate);
  wanted.callback = fill_device;
  // No obtained format asked for: SDL converts to whatever the device really plays, and the
  // callback is always asked for the buffer wanted here.
  const bool opened = SDL_OpenAudio(&wanted, nullptr) == 0;
  fifo_output_opened(opened);
  if (!opened) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  *granted_frames = wanted.samples;
  return true;
}

void* open_device_thread(void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_mutex_lock(&opening_lock);
  const int rate = opening.rate;
  pthread_mutex_unlock(&opening_lock);
  int granted = 0;
  const bool opened = open_device(rate, &granted);
  pthread_mutex_lock(&opening_lock);
  opening.finished = true;
  opening.opened = opened;
  opening.granted_frames = granted;
  opening.pending = !opening.abandoned;
  pthread_cond_signal(&opening_done);
  pthread_mutex_unlock(&opening_lock);
  return nullptr;
}

// Opens the device, waiting for it at most kOpenWaitNs; false when it is not open by then.
bool open_device_in_time(int rate, int* granted_frames) {
  pthread_mutex_lock(&opening_lock);
  if (opening.pending) {  // an earlier opening never came back: SDL is not to be asked again
    pthread_mutex_unlock(&opening_lock);
    return false;
  }
  opening = {};
  opening.pending = true;
  opening.rate = rate;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, open_device_thread, nullptr) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    opening.pending = false;
    pthread_mutex_unlock(&opening_lock);
    return open_device(rate, granted_frames);
  }
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_nsec += kOpenWaitNs % 1'000'000'000;
  deadline.tv_sec += kOpenWaitNs / 1'000'000'000 + deadline.tv_nsec / 1'000'000'000;
  deadline.tv_nsec %= 1'000'000'000;
  while (!opening.finished) {
    if (pthread_cond_clockwait(&opening_done, &opening_lock, CLOCK_MONOTONIC, &deadline) ==
        ETIMEDOUT)
      break;
  }
  const bool opened = opening.finished && opening.opened;
  if (!opening.finished) opening.abandoned = true;
  *granted_frames = opening.granted_frames;
  pthread_mutex_unlock(&opening_lock);
  return opened;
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
  restart_pacing(monotonic_ns());
  pthread_mutex_unlock(&state_lock);

  const int saved_stderr = silence_stderr();
  int granted = 0;
  const bool opened = open_device_in_time(mixrate, &granted);
  restore_stderr(saved_stderr);
  if (!opened) return false;
  pthread_mutex_lock(&state_lock);
  device_open = true;
  device_silent = false;
  device_block_frames = granted;
  device_frames = 0;
  last_callback_ns = 0;
  pace_known = false;
  fifo_unwritten = fifo_last_block = 0;
  start_pacer();
  pthread_mutex_unlock(&state_lock);
  if (!exit_hook_set) exit_hook_set = atexit(close_device_at_exit) == 0;
  SDL_PauseAudio(0);
  // Until the device first calls back, when a frame will be heard is not known: wait for that
  // (a buffer's time, usually), so that a channel un-paused right after is placed on time.
  const int64_t until = monotonic_ns() + kFirstCallbackWaitNs;
  for (;;) {
    pthread_mutex_lock(&state_lock);
    const bool called = last_callback_ns != 0;
    pthread_mutex_unlock(&state_lock);
    if (called || monotonic_ns() > until) break;
    const timespec pause = {0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

[[gnu::visibility("default")]] void FSOUND_Close() {
  pthread_mutex_lock(&state_lock);
  const bool was_open = device_open;
  pthread_mutex_unlock(&state_lock);
  // Outside the lock: closing waits for the callback, which takes it (and, on a FIFO nobody
  // reads, for the room the pacing thread makes under it).
  if (was_open) {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  pthread_mutex_lock(&state_lock);
  if (was_open) fifo_output_close();
  fifo = {};
  device_open = false;
  device_silent = false;
  for (int i = 0; i < kMaxChannels; ++i) release_channel(i);
  restart_pacing(monotonic_ns());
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
  if (!c.held) anchor_channel(c, earliest_heard_ns(monotonic_ns()));
  pthread_mutex_unlock(&state_lock);
  return channel;
}

[[gnu::visibility("default")]] bool FSOUND_SetPaused(int channel, bool paused) {
  if (channel < 0 || channel >= kMaxChannels) return false;
  pthread_mutex_lock(&state_lock);
  Channel& c = channels[channel];
  const bool playing = c.stream != nullptr;
  if (playing) {
    // Un-pausing ties the channel to the clock anew: its next frame is heard as soon as the
    // output can make it heard.
    if (!paused && (c.paused || c.held)) anchor_channel(c, earliest_heard_ns(monotonic_ns()));
    c.paused = paused;
    c.held = false;
  }
  pthread_mutex_unlock(&state_lock);
  return playing;
}

[[gnu::visibility("default")]] long long lumatide_fsound_heard_at(int channel, long long frame) {
  if (channel < 0 || channel >= kMaxChannels) return -1;
  pthread_mutex_lock(&state_lock);
  const Channel& c = channels[channel];
  long long at = -1;
  if (c.stream && !c.paused && !c.held)
    at = c.anchor_ns + (frame - c.anchor_frame) * 1'000'000'000 / mix_rate;
  pthread_mutex_unlock(&state_lock);
  return at;
}

[[gnu::visibility("default")]] long long lumatide_fsound_heard_position(int channel) {
  if (channel < 0 || channel >= kMaxChannels) return -1;
  pthread_mutex_lock(&state_lock);
  const Channel& c = channels[channel];
  long long frame = -1;
  if (c.stream && (c.paused || c.held)) {
    frame = c.frames_played;
  } else if (c.stream) {
    const int64_t since = std::max<int64_t>(monotonic_ns() - c.anchor_ns, 0);
    frame = c.anchor_frame + since * mix_rate / 1'000'000'000;
  }
  pthread_mutex_unlock(&state_lock);
  return frame;
}

[[gnu::visibility("default")]] long long lumatide_fsound_position(int channel) {
  if (channel < 0 || channel >= kMaxChannels) return -1;
  pthread_mutex_lock(&state_lock);
  const long long frames = channels[channel].frames_played;
  pthread_mutex_unlock(&state_lock);
  return frames;
}
}
