// The renderer ended early leaves nothing behind: SIGTERM, SIGINT to its whole process group
// (Ctrl+C) or SIGHUP while it writes a video or frames, in one process or with workers, end it
// as the signal does (killed by it), with no temporary file left in the output folder and no
// ffmpeg or worker still running. A worker killed on its own is named with how it ended, and the
// count printed is the count of frame files there are. And the video's soundtrack must be a
// regular file: a FIFO (ffmpeg would wait for its writer for ever) is left out, saying why.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "render_run.h"
#include "replay/replay.h"

namespace {

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* folder = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(folder))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    closedir(folder);
  }
  return names;
}

int count_ending(const std::vector<std::string>& names, const std::string& tail) {
  int count = 0;
  for (const std::string& name : names)
    count += name.size() >= tail.size() &&
             name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  return count;
}

int hidden_parts(const std::string& dir) {
  int count = 0;
  for (const std::string& name : names_in(dir))
    count += name[0] == '.' && name.find(".part-") != std::string::npos;
  return count;
}

// Processes whose command line mentions `text` (the case's own folder).
std::vector<pid_t> processes_naming(const std::string& text) {
  std::vector<pid_t> found;
  for (const std::string& name : names_in("/proc")) {
    if (name[0] < '0' || name[0] > '9') continue;
    std::ifstream in("/proc/" + name + "/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), {});
    if (line.find(text) != std::string::npos) found.push_back(pid_t(std::stol(name)));
  }
  return found;
}

// The renderer started with `arguments` in a process group of its own, its standard error into
// `err`; SIGINT and SIGTERM at their default actions, as from a terminal.
pid_t start_renderer(const std::vector<std::string>& arguments, const std::string& err) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    if (!freopen(err.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv;
    static std::string program = renderer();
    argv.push_back(program.data());
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  setpgid(pid, pid);
  return pid;
}

// Waits up to `seconds` for `ready`; false when it never came.
template <class Ready>
bool wait_until(Ready ready, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

struct SignalCase {
  const char* name;
  bool video;
  int jobs;
  int signal;
  bool to_group;  // the whole process group, as Ctrl+C signals it
};

std::ostream& operator<<(std::ostream& out, const SignalCase& c) {
  return out << c.name;
}

const SignalCase signal_cases[] = {
    {"video_one_process_sigterm", true, 1, SIGTERM, false},
    {"video_three_workers_ctrl_c", true, 3, SIGINT, true},
    {"video_three_workers_sigterm", true, 3, SIGTERM, false},
    {"frames_three_workers_sighup", false, 3, SIGHUP, false},
    {"frames_three_workers_ctrl_c", false, 3, SIGINT, true},
};

class EndedBySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndedBySignal, LeavesNoTemporaryFileAndNoProcess) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  const SignalCase& c = GetParam();
  if (c.video && run("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string dir = std::string(cwd) + "/" + fresh_dir(std::string("signal_") + c.name);
  const std::string out = dir + (c.video ? "/demo.mp4" : "/frames");
  std::vector<std::string> arguments = {"--quiet", "--jobs", std::to_string(c.jobs), "--out", out};
  if (c.video)
    arguments.insert(arguments.end(), {"--video", "--from", "20", "--to", "30"});
  else
    arguments.insert(arguments.end(), {"--frames", "20", "30"});
  const pid_t pid = start_renderer(arguments, dir + "/err");
  // Under way: the video's temporary file, or the first frame files.
  const std::string watched = c.video ? dir : out;
  ASSERT_TRUE(wait_until(
      [&] {
        const std::vector<std::string> names = names_in(watched);
        return c.video ? hidden_parts(dir) > 0 : count_ending(names, ".png") >= 10;
      },
      120))
      << read_file(dir + "/err");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(kill(c.to_group ? -pid : pid, c.signal), 0);
  const int status = wait_status(pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
      << "status " << status << ": " << read_file(dir + "/err");
  // Its children end with it (the workers within the two seconds it gives them).
  EXPECT_TRUE(wait_until([&] { return processes_naming(dir).empty(); }, 5))
      << processes_naming(dir).size() << " processes left";
  EXPECT_EQ(hidden_parts(dir), 0);
  if (c.video) {
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"err"}) << "no video, not even a part";
  } else {
    EXPECT_EQ(hidden_parts(out), 0) << "no part of a frame file";
    EXPECT_GE(count_ending(names_in(out), ".png"), 10) << "the finished frames stay";
  }
}

INSTANTIATE_TEST_SUITE_P(Renderer, EndedBySignal, ::testing::ValuesIn(signal_cases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

// The other processes than `pid`'s own that it started (its workers), oldest first.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

TEST(WorkerKilled, IsNamedWithHowItEndedAndTheCountIsOfTheFilesThere) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string dir = std::string(cwd) + "/" + fresh_dir("worker_killed");
  const std::string out = dir + "/frames";
  const pid_t pid = start_renderer({"--quiet", "--frames", "20", "30", "--jobs", "3", "--out", out},
                                   dir + "/err");
  ASSERT_TRUE(wait_until([&] { return count_ending(names_in(out), ".png") >= 10; }, 120))
      << read_file(dir + "/err");
  const std::vector<pid_t> workers = children_of(pid);
  ASSERT_EQ(workers.size(), 3u);
  ASSERT_EQ(kill(workers[1], SIGKILL), 0);
  const int status = wait_status(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string err = read_file(dir + "/err");
  EXPECT_NE(err.find("worker 2 of 3 (pid " + std::to_string(workers[1]) +
                     ") was killed by signal 9 (Killed)\n"),
            std::string::npos)
      << err;
  const int files = count_ending(names_in(out), ".png");
  const long count = replay_frames_up_to(30, 60) - replay_frames_before(20, 60);
  EXPECT_NE(err.find(std::to_string(files) + " of " + std::to_string(count) + " frames written\n"),
            std::string::npos)
      << files << " files; " << err;
  EXPECT_EQ(hidden_parts(out), 0) << "the killed worker's part of a file is removed";
  EXPECT_TRUE(wait_until([&] { return processes_naming(dir).empty(); }, 5));
}

// A FIFO as the soundtrack: the video is made without audio, and it says why.
TEST(VideoSoundtrack, MustBeARegularFile) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  if (run("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
  const std::string dir = fresh_dir("soundtrack_fifo");
  const std::string data = dir + "/data";
  ASSERT_EQ(run("mkdir " + data + " && ln -s " + run_dir() + "/data/*.jpg " + data + " && mkfifo " +
                data + "/lumatide.mp3"),
            0);
  std::string output;
  EXPECT_EQ(run("timeout -s KILL 120 " + renderer() + " --quiet --data " + data +
                    " --video --from 40 --to 40.1 --out " + dir + "/short.mp4 2>&1",
                &output),
            0)
      << output;
  EXPECT_NE(output.find("lumatide.mp3 (not a regular file): video without audio"),
            std::string::npos)
      << output;
  EXPECT_GT(read_file(dir + "/short.mp4").size(), 1000u);
}

}  // namespace
