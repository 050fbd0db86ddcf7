#include "jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "leftovers.h"
#include "output.h"
#include "png_out.h"
#include "progress.h"
#include "replay/replay.h"

extern char** environ;

namespace {

constexpr int command_fd = 3;  // parent to worker: "part P FIRST END BUFFERS", "allow P", "end"
constexpr int report_fd = 4;   // worker to parent: "ready", "frame", "sum K HASH", "written P",
                               // "failed"
constexpr int video_fd = 5;    // ffmpeg's standard input

// Nominal frames per part: large against the frame or two each part's replay draws before it,
// small enough to share the work out evenly to the end; for the video, smaller still, so that a
// worker's frames held back for their turn stay few.
constexpr long part_frames = 96;
constexpr long video_part_frames = 24;
constexpr long video_buffers = 32;  // per worker, for parts of the nominal size

struct Part {
  long first, end;
  bool long_part = false;  // a stretch no part may start inside (trails, the warp's easing)
};

// Cuts [first, first + count) into parts that each start at a frame needing no earlier picture
// or warp grid (replay_history_start), so that no worker redraws a long stretch before its part.
std::vector<Part> cut_parts(long first, long count, double fps, long nominal) {
  std::vector<Part> parts;
  const long end = first + count;
  long start = first;
  while (start < end) {
    long next = std::min(end, start + nominal);
    while (next < end && replay_history_start(next, fps) != next) ++next;
    parts.push_back({start, next, next - start > 2 * nominal});
    start = next;
  }
  return parts;
}

bool send_line(int fd, const std::string& line) {
  const std::string text = line + "\n";
  return write(fd, text.data(), text.size()) == ssize_t(text.size());
}

struct Worker {
  pid_t pid = -1;
  int commands = -1;  // our end of its command pipe
  int reports = -1;   // our end of its report pipe
  std::string pending;
  bool done = false;
  bool started = false;  // has been given a part
  long position = 0;     // frames before this are behind it: it only goes forward
};

// Which part a worker asking for one gets, or -1 for none. A long part takes one worker for a
// long time, and the video waits for it in its turn: so the first request of each worker but
// one takes a long part, drawn ahead and held whole (while `held_bytes` allows it); otherwise
// the first part in order that is ahead of the worker.
int choose_part(const std::vector<Part>& parts, const std::vector<int>& owner, Worker& worker,
                int* early_workers, int workers, double* held_bytes) {
  if (!worker.started && *early_workers + 1 < workers)
    for (size_t i = 0; i < parts.size(); ++i) {
      const double bytes = double(parts[i].end - parts[i].first) * frame_bgra_bytes;
      if (owner[i] < 0 && parts[i].long_part && bytes <= *held_bytes) {
        *held_bytes -= bytes;
        ++*early_workers;
        return int(i);
      }
    }
  for (size_t i = 0; i < parts.size(); ++i)
    if (owner[i] < 0 && parts[i].first >= worker.position) return int(i);
  return -1;
}

// A pipe whose ends are numbered above the worker's fixed descriptors, so that placing them
// there in the child never overwrites another one still to be placed.
bool high_pipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    const int high = fcntl(ends[i], F_DUPFD_CLOEXEC, video_fd + 1);
    close(ends[i]);
    ends[i] = high;
  }
  if (ends[0] >= 0 && ends[1] >= 0) return true;
  for (int i = 0; i < 2; ++i)
    if (ends[i] >= 0) close(ends[i]);
  return false;
}

// The environment variable that makes a process a worker: the number of the process that
// started it. Not an argument, so that no command line can make a worker.
constexpr char worker_variable[] = "LUMATIDE_RENDER_WORKER_OF";

bool is_pipe(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// Starts this program again as a worker with the capture's own arguments.
// ffmpeg_input is above the fixed descriptors too (start_ffmpeg's pipe, made first, is moved).
bool start_worker(const CaptureJob& job, int ffmpeg_input, Worker* worker) {
  int to_worker[2], from_worker[2];
  if (!high_pipe(to_worker)) return false;
  if (!high_pipe(from_worker)) {
    close(to_worker[0]);
    close(to_worker[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_worker[0], command_fd);
  posix_spawn_file_actions_adddup2(&actions, from_worker[1], report_fd);
  if (ffmpeg_input >= 0) posix_spawn_file_actions_adddup2(&actions, ffmpeg_input, video_fd);
  std::vector<char*> argv;
  for (const std::string& arg : job.arguments) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::string marker = std::string(worker_variable) + "=" + std::to_string(getpid());
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (strncmp(*e, worker_variable, sizeof worker_variable - 1) != 0) env.push_back(*e);
  env.push_back(marker.data());
  env.push_back(nullptr);
  // The program's own file by its name (so the workers show as lumatide_render).
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  self[length > 0 ? length : 0] = '\0';
  const int error = posix_spawn(&worker->pid, length > 0 ? self : "/proc/self/exe", &actions,
                                nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(to_worker[0]);
  close(from_worker[1]);
  if (error != 0) {
    fprintf(stderr, "cannot start a worker: %s\n", strerror(error));
    close(to_worker[1]);
    close(from_worker[0]);
    return false;
  }
  hold_child(worker->pid, false);  // ended with the renderer, should it be ended early
  worker->commands = to_worker[1];
  worker->reports = from_worker[0];
  return true;
}

void stop_workers(std::vector<Worker>& workers) {
  for (Worker& worker : workers)
    if (worker.pid > 0) kill(worker.pid, SIGTERM);
}

// Waits for a worker; empty when it ended well, otherwise how it ended.
std::string wait_for(pid_t pid) {
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  release_child(pid);
  if (got != pid) return std::string("could not be waited for: ") + strerror(errno);
  if (WIFEXITED(status))
    return WEXITSTATUS(status) == 0 ? ""
                                    : "ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  return "ended";
}

// The worker's side: the parts it has been given, read by a thread of their own so that
// permissions to write video arrive while the main thread draws.
struct GivenPart {
  long number, first, end, buffers;
};
std::mutex mutex;
std::condition_variable changed;
std::deque<GivenPart> given;
bool no_more = false;

void report(const std::string& line) {
  // Short lines on a pipe are written whole; a parent gone is the end of the worker.
  if (!send_line(report_fd, line)) exit_without_leftovers(1);
}

void read_commands() {
  FILE* in = fdopen(command_fd, "r");
  char line[128];
  while (in != nullptr && fgets(line, sizeof line, in) != nullptr) {
    long number = 0, first = 0, end = 0, buffers = 0;
    if (sscanf(line, "part %ld %ld %ld %ld", &number, &first, &end, &buffers) == 4) {
      std::lock_guard<std::mutex> lock(mutex);
      given.push_back({number, first, end, buffers});
    } else if (sscanf(line, "allow %ld", &number) == 1) {
      video_out_allow(number);
      continue;
    } else {
      std::lock_guard<std::mutex> lock(mutex);
      no_more = true;
    }
    changed.notify_all();
  }
  // The parent has gone without saying "end": nothing more will be asked for.
  std::lock_guard<std::mutex> lock(mutex);
  if (!no_more) exit_without_leftovers(1);
}

void written(long part) {
  report("written " + std::to_string(part));
}

}  // namespace

bool started_as_worker() {
  const char* parent = getenv(worker_variable);
  if (parent == nullptr) return false;
  const bool worker = atol(parent) == long(getppid()) && is_pipe(command_fd) && is_pipe(report_fd);
  unsetenv(worker_variable);  // nothing this process starts is a worker
  return worker;
}

int available_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

double physical_memory() {
  return double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
}

int capture_in_parallel(const CaptureJob& job) {
  signal(SIGPIPE, SIG_IGN);  // a worker gone shows as a failed write, and then as its end
  // The processes share the CPUs: each rasterises on its own thread (llvmpipe without threads
  // of its own spends the least CPU a frame), unless LP_NUM_THREADS says otherwise; the pictures
  // are the same with any number.
  setenv("LP_NUM_THREADS", "0", 0);
  const std::vector<Part> parts =
      cut_parts(job.first, job.count, job.fps, job.video ? video_part_frames : part_frames);
  const int count = std::max(1, std::min<int>(job.jobs, int(parts.size())));
  std::string video_into;
  pid_t ffmpeg = -1;
  int ffmpeg_input = -1;
  if (job.video) {
    video_into = video_file_for(job.out);
    ffmpeg =
        start_ffmpeg(ffmpeg_command(job.video_job, soundtrack_readable(job.video_job), video_into),
                     &ffmpeg_input);
    if (ffmpeg < 0) return 1;
    const int high = fcntl(ffmpeg_input, F_DUPFD_CLOEXEC, video_fd + 1);
    close(ffmpeg_input);
    ffmpeg_input = high;
  }
  std::vector<Worker> workers(count);
  bool ok = true;
  for (Worker& worker : workers)
    if (!start_worker(job, ffmpeg_input, &worker)) ok = false;
  // The workers hold ffmpeg's input now: it ends when the last of them has.
  if (ffmpeg_input >= 0) close(ffmpeg_input);

  std::vector<int> owner(parts.size(), -1);
  int early_workers = 0;
  double held_bytes = job.video ? physical_memory() / 8 : 1e18;
  std::vector<std::string> sums(job.checksums ? job.count : 0);
  size_t writing = 0;
  long frames_done = 0;
  Progress progress(job.count, !job.quiet);
  int running = ok ? count : 0;
  if (!ok) stop_workers(workers);
  while (running > 0) {
    std::vector<pollfd> polled;
    std::vector<int> index;
    for (int i = 0; i < count; ++i)
      if (!workers[i].done) {
        polled.push_back({workers[i].reports, POLLIN, 0});
        index.push_back(i);
      }
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      Worker& worker = workers[index[p]];
      char chunk[4096];
      const ssize_t n = read(worker.reports, chunk, sizeof chunk);
      if (n <= 0) {
        // The worker has ended: well only once it was told there is nothing more.
        worker.done = true;
        --running;
        close(worker.reports);
        close(worker.commands);
        const std::string how = wait_for(worker.pid);
        // A worker killed could not remove the frame file it was writing.
        if (!how.empty() && !job.video && !job.checksums)
          remove_temporaries_of(job.out, worker.pid);
        if (!how.empty() && ok) {
          // The first to fail is the reason; the others are then stopped.
          fprintf(stderr, "worker %d of %d (pid %d) %s\n", index[p] + 1, count, int(worker.pid),
                  how.c_str());
          ok = false;
          stop_workers(workers);
        }
        worker.pid = -1;
        continue;
      }
      worker.pending.append(chunk, size_t(n));
      size_t line_end;
      while ((line_end = worker.pending.find('\n')) != std::string::npos) {
        const std::string line = worker.pending.substr(0, line_end);
        worker.pending.erase(0, line_end + 1);
        long number = 0;
        char checksum[24];
        if (line == "frame") {
          progress.update(++frames_done);
        } else if (job.checksums && sscanf(line.c_str(), "sum %ld %20s", &number, checksum) == 2 &&
                   number >= 0 && number < job.count) {
          sums[number] = checksum_line(number, strtoull(checksum, nullptr, 16));
          progress.update(++frames_done);
        } else if (line == "ready") {
          const int i =
              ok ? choose_part(parts, owner, worker, &early_workers, count, &held_bytes) : -1;
          if (i < 0) {
            send_line(worker.commands, "end");
            continue;
          }
          owner[i] = index[p];
          worker.started = true;
          worker.position = parts[i].end;
          const long length = parts[i].end - parts[i].first;
          const long buffers = std::max(video_buffers, parts[i].long_part ? length + 8 : 0);
          send_line(worker.commands,
                    "part " + std::to_string(i) + " " + std::to_string(parts[i].first) + " " +
                        std::to_string(parts[i].end) + " " + std::to_string(buffers));
          if (job.video && size_t(i) == writing)
            send_line(worker.commands, "allow " + std::to_string(i));
        } else if (sscanf(line.c_str(), "written %ld", &number) == 1) {
          writing = size_t(number) + 1;
          if (writing < parts.size() && owner[writing] >= 0)
            send_line(workers[owner[writing]].commands, "allow " + std::to_string(writing));
        } else if (ok) {
          // "failed": the worker has said why on standard error.
          fprintf(stderr, "worker %d of %d (pid %d) failed\n", index[p] + 1, count,
                  int(worker.pid));
          ok = false;
          stop_workers(workers);
        }
      }
    }
  }
  if (job.video) {
    const bool encoded = finish_ffmpeg(ffmpeg);
    if (!settle_video_file(video_into, job.out, ok && encoded && frames_done == job.count,
                           !ok ? "a worker failed" : "ffmpeg failed"))
      return 1;
    fprintf(stderr, "%ld frames, %.3f s\n", frames_done, frames_done / job.fps);
    return 0;
  }
  if (ok && job.checksums) {
    std::string text;
    for (const std::string& line : sums) text += line;
    ok = write_whole_file(job.out, std::vector<unsigned char>(text.begin(), text.end()));
  }
  if (ok && frames_done == job.count) {
    fprintf(stderr, "%ld frames\n", frames_done);
    return 0;
  }
  // What there is to show for it: the frame files that exist (a worker's report of a frame
  // comes before its file is written); checksums are written only when all are there.
  long written = 0;
  if (!job.checksums) {
    struct stat info;
    for (long k = 0; k < job.count; ++k) {
      char name[32];
      snprintf(name, sizeof name, "/%06ld.png", k);
      written += stat((job.out + name).c_str(), &info) == 0;
    }
  }
  fprintf(stderr, "%ld of %ld frames written\n", written, job.count);
  return 1;
}

int capture_worker(const WorkerJob& job) {
  signal(SIGPIPE, SIG_IGN);
  if (job.video)
    video_out_start(video_fd, int(video_buffers), written);
  else if (!job.checksums)
    png_pool_start(job.threads, job.png_level);
  std::thread(read_commands).detach();
  replay_start(job.fps, job.keep_frames, job.every_earlier_frame);
  std::vector<unsigned char> frame(job.checksums ? frame_bgra_bytes : 0);
  bool ok = true;
  while (ok) {
    report("ready");
    GivenPart part;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [] { return no_more || !given.empty(); });
      if (given.empty()) break;
      part = given.front();
      given.pop_front();
    }
    const long number = part.number;
    if (job.video) video_out_reserve(part.buffers);
    for (long k = part.first; k < part.end && ok; ++k) {
      if (job.video ? video_out_failed() : !job.checksums && png_pool_failed()) {
        ok = false;
        break;
      }
      if (!replay_draw_frame(k)) {
        ok = false;
        break;
      }
      if (job.video) {
        unsigned char* buffer = video_out_take_buffer();
        read_frame_bgra(buffer);
        video_out_submit(buffer, number, k + 1 == part.end);
      } else if (job.checksums) {
        read_frame_bgra(frame.data());
        char hash[24];
        snprintf(hash, sizeof hash, "%016llx",
                 static_cast<unsigned long long>(frame_checksum(frame.data())));
        report("sum " + std::to_string(k - job.first) + " " + hash);
        continue;
      } else {
        unsigned char* buffer = png_pool_take_buffer();
        read_frame_bgra(buffer);
        char name[32];
        snprintf(name, sizeof name, "/%06ld.png", k - job.first);
        png_pool_submit(buffer, job.out + name);
      }
      report("frame");
    }
  }
  bool finished = true;
  if (job.video)
    finished = video_out_finish();
  else if (!job.checksums)
    finished = (png_pool_finish(), !png_pool_failed());
  if (!ok || !finished) {
    report("failed");
    return 1;
  }
  return 0;
}
