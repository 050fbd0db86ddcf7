// The video path: frames piped as raw top-down RGB into ffmpeg, which encodes them (libx264)
// and muxes the soundtrack from the first frame's time on.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct VideoJob {
  std::string fps_text;    // as given: "60", "60000/1001"
  double fps;              // its value
  double first_time;       // demo_time of the first frame, patterns
  long frames;             // how many
  std::string soundtrack;  // muxed when readable
  std::string out;         // the final file
};

// The ffmpeg command that encodes `job` into `into` (a temporary name beside job.out).
std::vector<std::string> ffmpeg_command(const VideoJob& job, bool with_audio,
                                        const std::string& into);
// Whether the soundtrack can be muxed: a regular file that can be read (says why on standard
// error when it cannot).
bool soundtrack_readable(const VideoJob& job);

// The file ffmpeg writes for `out`: a temporary name beside it (a device: itself), removed
// should the renderer be ended early; then settle_video_file renames it over `out` when
// complete, or removes it, saying `why` ("ffmpeg failed").
std::string video_file_for(const std::string& out);
bool settle_video_file(const std::string& into, const std::string& out, bool complete,
                       const char* why);

// Starts ffmpeg with a pipe to its standard input: its pid and the pipe's write end (close-on-
// exec; -1 on failure, with the reason printed).
pid_t start_ffmpeg(const std::vector<std::string>& args, int* input);
// Waits for ffmpeg; true when it ended with status 0.
bool finish_ffmpeg(pid_t child);

// The frames on their way to ffmpeg: BGRA buffers (as read_frame_bgra fills them), written in
// order by a thread of their own, turned top down into RGB. Each frame belongs to a numbered
// part of the run; a part's frames wait until video_out_allow has named it, and `written` is
// called with the part once its last frame is out.
void video_out_start(int fd, int buffers, void (*written)(long part));
// How many frames may wait at once from now on (allocated as they are needed).
void video_out_reserve(long buffers);
unsigned char* video_out_take_buffer();
void video_out_submit(unsigned char* buffer, long part, bool last_of_part);
void video_out_allow(long part);
// Whether a write failed (ffmpeg gone): stop drawing then.
bool video_out_failed();
// Waits until every submitted frame is written; false if a write failed.
bool video_out_finish();

// What --dry-run prints: the frame count, the duration and the command.
void print_video_plan(const VideoJob& job);
// The whole video drawn in this process (the context and assets ready); writes job.out only
// when ffmpeg has made all of it. Returns the exit status.
int make_video(const VideoJob& job, bool keep_frames, bool every_earlier_frame, bool quiet);
