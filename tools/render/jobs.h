// A capture in parallel processes: the range is cut into parts at frames that need little of
// the run before them, and worker processes (this program again, told so by its environment and
// the pipes it is given, never by an argument) take the parts
// in order, each replaying the run up to its part's start (replay/replay.h) and drawing the part
// for real; a worker only goes forward. The parts that cannot be cut (the greetings' trails, the
// depth warp's easing: hundreds of frames) are taken first, by one worker each, and held whole.
// PNG frames are written by the workers themselves; video frames go from the workers straight
// into ffmpeg's standard input, one part after the other, so ffmpeg sees every frame in order
// exactly as a sequential capture hands them over.
#pragma once
#include <string>
#include <vector>

#include "video.h"

struct CaptureJob {
  bool video = false;
  bool checksums = false;  // frames as checksum lines into `out`, no PNG
  long first = 0;          // grid frame of the range's start
  long count = 0;          // frames in the range
  double fps = 60;
  std::string out;  // folder of PNG frames, or the video file
  int jobs = 1;     // worker processes
  bool quiet = false;
  VideoJob video_job;                  // with video
  std::vector<std::string> arguments;  // the command line, for the workers
};

// Whether this process is a worker started by capture_in_parallel (the environment names its
// parent, and the command and report pipes are there).
bool started_as_worker();

// The CPUs this process may run on, and the machine's memory in bytes.
int available_cpus();
double physical_memory();

// Runs the workers and waits for them; returns the exit status.
int capture_in_parallel(const CaptureJob& job);

// The worker side, in a process started by capture_in_parallel (the context and assets ready):
// its parts come on file descriptor 3, its reports go to 4, video frames to 5.
struct WorkerJob {
  bool video = false;
  bool checksums = false;
  long first = 0;  // the range's first frame: frame k is written as NNNNNN = k - first
  double fps = 60;
  std::string out;
  int png_level = 1;
  int threads = 1;
  bool keep_frames = true;
  bool every_earlier_frame = false;
};
// Returns the exit status.
int capture_worker(const WorkerJob& job);
