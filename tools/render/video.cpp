/*
 * Turns drawn BGRA frames into a video file by way of an ffmpeg child process. The drawing side
 * takes a buffer, fills it and submits it; one writer thread converts queued frames to RGB, writes
 * them to ffmpeg's pipe and recycles their buffers. Both sides share the queue, the free list and
 * the counters under one mutex, with one condition variable for every change. The end runs in a
 * fixed order: drain the queue and join the writer, close the pipe, wait for ffmpeg, then rename
 * or remove the temporary file.
 */
#include "video.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "host/timeline.h"
#include "leftovers.h"
#include "output.h"
#include "progress.h"
#include "replay/replay.h"

extern char** environ;

namespace {

std::string format_seconds(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

// In seconds: 600 frames at 60 fps give 10.
double duration_of(const VideoJob& job) {
  return job.frames / job.fps;
}

// The frame queue of video_out_*.
struct QueuedFrame {
  unsigned char* buffer;
  long part;
  bool last_of_part;
};

std::mutex mutex;
std::condition_variable changed;
std::vector<unsigned char*> free_buffers;
long buffer_count = 0;   // allocated, free or not
long buffer_target = 0;  // how many may be allocated; above it, written frames are freed
std::deque<QueuedFrame> queue;
// Highest part that may be written; at -1 even part 0 waits for video_out_allow.
long allowed_part = -1;
bool closing = false;
bool write_failed = false;
int output_fd = -1;
void (*part_written)(long part) = nullptr;
std::thread writer;

void write_frames() {
  std::vector<unsigned char> rgb(frame_rgb_bytes);
  for (;;) {
    QueuedFrame frame;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Only the front frame is tested, so frames leave strictly in submission order and a part
      // not yet allowed holds back everything behind it. After a failed write the part no longer
      // matters: the queue drains unwritten, which returns buffers to a drawer blocked in
      // video_out_take_buffer. Closing ends the thread only once the queue is empty, so each
      // submitted part must be allowed before video_out_finish, or the join waits on.
      changed.wait(lock, [] {
        return (!queue.empty() && (queue.front().part <= allowed_part || write_failed)) ||
               (closing && queue.empty());
      });
      if (queue.empty()) return;
      frame = queue.front();
      queue.pop_front();
    }
    bool ok = false;
    // Read without the lock because this thread is the only one that sets it.
    if (!write_failed) {
      bgra_to_rgb(frame.buffer, rgb.data(), true);
      ok = write_all(output_fd, rgb.data(), rgb.size());
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!ok) write_failed = true;
      // After video_out_reserve lowers the target from 8 to 4 with 8 allocated, the next four
      // written frames are deleted and the fifth goes back to the free list.
      if (buffer_count > buffer_target) {
        delete[] frame.buffer;
        --buffer_count;
      } else {
        free_buffers.push_back(frame.buffer);
      }
    }
    changed.notify_all();
    // Runs on the writer thread with the mutex released, so the callback may itself call
    // video_out_allow or video_out_reserve without deadlock. It is skipped for a part whose last
    // frame failed.
    if (ok && frame.last_of_part && part_written) part_written(frame.part);
  }
}

}  // namespace

// The order of arguments matters to ffmpeg: options before an -i apply to that input, those after
// the last input to the output. The rate is passed as the given text, so 60000/1001 stays an exact
// fraction.
std::vector<std::string> ffmpeg_command(const VideoJob& job, bool with_audio,
                                        const std::string& into) {
  const double duration = duration_of(job);
  std::vector<std::string> args = {
      "ffmpeg",     "-hide_banner",
      "-loglevel",  "error",
      "-nostdin",   "-y",
      "-f",         "rawvideo",
      "-pix_fmt",   "rgb24",
      "-s",         std::to_string(frame_width) + "x" + std::to_string(frame_height),
      "-framerate", job.fps_text,
      "-i",         "-"};
  if (with_audio) {
    const double from_seconds = job.first_time / patterns_per_second;
    // Standing before the soundtrack's -i, this seeks in the audio alone; the piped frames already
    // begin at first_time.
    if (from_seconds > 0) args.insert(args.end(), {"-ss", format_seconds(from_seconds)});
    args.insert(args.end(),
                {"-t", format_seconds(duration), "-i", job.soundtrack, "-map", "0:v:0", "-map",
                 "1:a:0", "-c:a", "aac", "-b:a", "192k", "-flags:a", "+bitexact"});
  }
  // Bit-exact flags keep encoder versions and dates out of the file, so that the same
  // arguments give the same bytes.
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "fast", "-crf", "16", "-pix_fmt",
                           "yuv420p", "-flags:v", "+bitexact", "-fflags", "+bitexact",
                           "-map_metadata", "-1", "-t", format_seconds(duration), into});
  return args;
}

bool soundtrack_readable(const VideoJob& job) {
  // ffmpeg would wait for ever for a FIFO's writer, and read a device without end.
  struct stat info;
  const char* why = stat(job.soundtrack.c_str(), &info) != 0    ? strerror(errno)
                    : !S_ISREG(info.st_mode)                    ? "not a regular file"
                    : access(job.soundtrack.c_str(), R_OK) != 0 ? strerror(errno)
                                                                : nullptr;
  if (why == nullptr) return true;
  fprintf(stderr, "no soundtrack at %s (%s): video without audio\n", job.soundtrack.c_str(), why);
  return false;
}

pid_t start_ffmpeg(const std::vector<std::string>& args, int* input) {
  *input = -1;
  int ends[2];
  // Close-on-exec keeps the write end out of ffmpeg. If the child held a copy, it would never see
  // end of file on its input. The dup2 below gives it the read end as descriptor 0, which does
  // survive the exec.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    fprintf(stderr, "cannot make a pipe to ffmpeg: %s\n", strerror(errno));
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  // The error comes back as the return value, not through errno.
  const int error = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end gone, ffmpeg holds the only one, so its exit makes writes fail
  // instead of blocking on a full pipe.
  close(ends[0]);
  if (error != 0) {
    fprintf(stderr, "cannot run ffmpeg (%s): install it (scripts/video.sh does)\n",
            strerror(error));
    close(ends[1]);
    return -1;
  }
  signal(SIGPIPE, SIG_IGN);  // a failed ffmpeg shows as a failed write
  hold_child(child, true);   // killed should the renderer be ended early
  *input = ends[1];
  return child;
}

// The pipe's write end must be closed before this, since ffmpeg reads until end of file. Death by
// a signal counts as failure too.
bool finish_ffmpeg(pid_t child) {
  int status = 0;
  pid_t got;
  while ((got = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  release_child(child);
  return got == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The shared settings are stored before the thread exists, so it sees them without locking.
void video_out_start(int fd, int buffers, void (*written)(long part)) {
  output_fd = fd;
  part_written = written;
  buffer_target = buffers;
  writer = std::thread(write_frames);
}

void video_out_reserve(long buffers) {
  std::lock_guard<std::mutex> lock(mutex);
  buffer_target = buffers;
}

// Blocks while the whole allowance is in use, which keeps drawing from running ahead of ffmpeg.
// The caller owns the buffer until it submits it.
unsigned char* video_out_take_buffer() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [] { return !free_buffers.empty() || buffer_count < buffer_target; });
  if (free_buffers.empty()) {
    ++buffer_count;
    return new unsigned char[frame_bgra_bytes];
  }
  unsigned char* buffer = free_buffers.back();
  free_buffers.pop_back();
  return buffer;
}

void video_out_submit(unsigned char* buffer, long part, bool last_of_part) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back({buffer, part, last_of_part});
  }
  changed.notify_all();
}

void video_out_allow(long part) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Allowing a part allows all lower ones, and the limit never drops: 3 followed by 1 stays 3.
    if (part > allowed_part) allowed_part = part;
  }
  changed.notify_all();
}

bool video_out_failed() {
  std::lock_guard<std::mutex> lock(mutex);
  return write_failed;
}

// Frees the buffers on the free list, so one taken must have been submitted first. The closing
// flag stays set, so the queue serves one run per process.
bool video_out_finish() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
  }
  changed.notify_all();
  if (writer.joinable()) writer.join();
  for (unsigned char* buffer : free_buffers) delete[] buffer;
  free_buffers.clear();
  buffer_count = 0;
  return !write_failed;
}

// The temporary video file, removed should the renderer be ended before it is settled.
int held_video = -1;

std::string video_file_for(const std::string& out) {
  if (is_device(out)) return out;
  const std::string into = temporary_name(out);
  held_video = hold_temporary(into);
  return into;
}

// A device is written directly, so into equals out and it is neither unlinked nor renamed. For a
// file, the rename replaces an older video only once the new one is complete.
bool settle_video_file(const std::string& into, const std::string& out, bool complete,
                       const char* why) {
  bool settled = complete;
  if (!complete) {
    if (into != out) unlink(into.c_str());
    fprintf(stderr, "%s: no video written to %s\n", why, out.c_str());
  } else if (into != out && rename(into.c_str(), out.c_str()) != 0) {
    fprintf(stderr, "cannot write %s: %s\n", out.c_str(), strerror(errno));
    unlink(into.c_str());
    settled = false;
  }
  // Released only after the rename or unlink, so an early end before that still removes the
  // temporary file.
  release_temporary(held_video);
  held_video = -1;
  return settled;
}

void print_video_plan(const VideoJob& job) {
  printf("frames %ld\nduration %.6f\ncommand", job.frames, duration_of(job));
  for (const std::string& arg : ffmpeg_command(job, soundtrack_readable(job), job.out))
    printf(" %s", arg.c_str());
  printf("\n");
}

int make_video(const VideoJob& job, bool keep_frames, bool every_earlier_frame, bool quiet) {
  if (job.frames == 0) {
    fprintf(stderr, "no frame in the range\n");
    return 1;
  }
  const std::string into = video_file_for(job.out);
  int input = -1;
  const pid_t child = start_ffmpeg(ffmpeg_command(job, soundtrack_readable(job), into), &input);
  if (child < 0) return 1;
  video_out_start(input, 8, nullptr);
  // The whole run is part 0, allowed at once; without this the writer would never start on the
  // queue.
  video_out_allow(0);
  replay_start(job.fps, keep_frames, every_earlier_frame);
  const long first = replay_frames_before(job.first_time, job.fps);
  Progress progress(job.frames, !quiet);
  long drawn = 0;
  for (; drawn < job.frames && !video_out_failed(); ++drawn) {
    if (!replay_draw_frame(first + drawn)) break;
    unsigned char* buffer = video_out_take_buffer();
    read_frame_bgra(buffer);
    video_out_submit(buffer, 0, false);
    progress.update(drawn + 1);
  }
  const bool written = video_out_finish();
  // The writer has been joined by now, so nothing still uses the descriptor; closing it is what
  // tells ffmpeg that the frames are over.
  close(input);
  const bool encoded = finish_ffmpeg(child);
  // All three must hold: if drawing stops at 350 of 600 frames, ffmpeg may still exit with 0 on a
  // short video, and only the count rejects it. A failed write also cuts the count short, so the
  // message checks ffmpeg first.
  if (!settle_video_file(into, job.out, written && encoded && drawn == job.frames,
                         !written || !encoded ? "ffmpeg failed" : "a frame could not be drawn"))
    return 1;
  fprintf(stderr, "%ld frames, %.3f s\n", drawn, drawn / job.fps);
  return 0;
}
