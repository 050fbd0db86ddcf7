// The renderer's arguments and the failures of what it writes. A wrong argument (not finite,
// out of range, in the wrong order, a count or size the machine cannot hold, a data folder that
// is not there) is refused before any work with the usage and status 2. A file that cannot be
// written (a missing folder, a folder in its place, a full disk or a file size limit) gets a
// message naming the path and the reason, status 1, and nothing under its final name: every
// file is written under a temporary name and renamed when complete.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "render_run.h"

namespace {

struct RefusedCase {
  const char* name;
  const char* arguments;  // after the renderer's name; the output goes to OUT
  const char* says;       // part of the message
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
  return out << c.name;
}

const RefusedCase refused_cases[] = {
    {"sheet_of_100000_frames", "--sheet 0 54.5 100000 --out OUT", "--sheet"},
    {"sheet_of_no_frame", "--sheet 0 54.5 0 --out OUT", "--sheet"},
    {"threads_100000", "--threads 100000 --at 5 --out OUT", "--threads"},
    {"jobs_0", "--jobs 0 --frames 1 2 --out OUT", "--jobs"},
    {"fps_1e20", "--fps 1e20 --at 5 --out OUT", "--fps"},
    {"fps_0", "--fps 0 --at 5 --out OUT", "--fps"},
    {"fps_over_0", "--fps 60/0 --at 5 --out OUT", "--fps"},
    {"fps_nan", "--fps nan --at 5 --out OUT", "--fps"},
    {"at_nan", "--at nan --out OUT", "--at"},
    {"at_inf", "--at inf --out OUT", "--at"},
    {"at_minus_1e9", "--at -1e9 --out OUT", "outside the timeline"},
    {"at_60", "--at 60 --out OUT", "outside the timeline"},
    {"at_400_seconds", "--at 400s --out OUT", "outside the timeline"},
    {"at_with_junk", "--at 12abc --out OUT", "--at"},
    {"at_without_its_time", "--out OUT --at", "--at"},
    {"sheet_backwards", "--sheet 10 5 8 --out OUT", "starts after its end"},
    {"frames_backwards", "--frames 23 22 --out OUT", "starts after its end"},
    {"video_backwards", "--video --from 30 --to 20 --dry-run --out OUT", "starts after its end"},
    {"png_level_10", "--png-level 10 --frames 1 2 --out OUT", "--png-level"},
    {"data_missing", "--data /missing --at 5 --out OUT", "/missing"},
    {"two_modes", "--at 5 --frames 1 2 --out OUT", "one of"},
    {"no_mode", "--out OUT", "one of"},
    {"no_out", "--at 5", "--out"},
    {"from_without_video", "--at 5 --from 1 --out OUT", "--video"},
    {"unknown_argument", "--at 5 --colour red --out OUT", "--colour"},
    // How the renderer starts its workers is not part of its command line.
    {"worker_flag", "--worker --at 5 --out OUT", "unknown argument '--worker'"},
    {"worker_flag_with_frames", "--frames 1 2 --worker --out OUT", "unknown argument '--worker'"},
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheUsageAndStatus2) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  const RefusedCase& c = GetParam();
  const std::string dir = fresh_dir(std::string("refused_") + c.name);
  std::string arguments = c.arguments;
  const size_t at = arguments.find("OUT");
  if (at != std::string::npos) arguments.replace(at, 3, dir + "/out");
  std::string output;
  EXPECT_EQ(run(renderer() + " " + arguments + " 2>&1", &output), 2) << output;
  EXPECT_NE(output.find(c.says), std::string::npos) << output;
  EXPECT_NE(output.find("usage: lumatide_render"), std::string::npos) << output;
  EXPECT_TRUE(read_file(dir + "/out").empty()) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Arguments, Refused, ::testing::ValuesIn(refused_cases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           return std::string(info.param.name);
                         });

// The names in a folder, hidden ones included.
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

struct WriteCase {
  const char* name;
  const char* limit;              // shell commands before the renderer (a file size limit)
  const char* arguments;          // DIR is an empty folder of the case
  const char* out;                // --out, under DIR
  const char* says;               // the path and the reason, DIR standing for the folder
  std::vector<std::string> left;  // what DIR holds afterwards
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
  return out << c.name;
}

const WriteCase write_cases[] = {
    {"into_a_missing_folder",
     "",
     "--at 5",
     "DIR/missing/frame.png",
     "cannot write into DIR/missing: No such file or directory",
     {}},
    {"onto_a_folder",
     "mkdir DIR/frame.png;",
     "--at 5",
     "DIR/frame.png",
     "cannot write DIR/frame.png: Is a directory",
     {"frame.png"}},
    {"frames_onto_a_file",
     "touch DIR/frames;",
     "--frames 5 5.05",
     "DIR/frames",
     "cannot create DIR/frames: Not a directory",
     {"frames"}},
    // A PNG frame is far above 64 KiB: with the limit every write fails part way.
    {"frame_over_a_size_limit",
     "ulimit -f 64;",
     "--at 5",
     "DIR/frame.png",
     "cannot write DIR/frame.png: File too large",
     {}},
    {"sheet_over_a_size_limit",
     "ulimit -f 64;",
     "--sheet 1 2 4",
     "DIR/sheet.png",
     "cannot write DIR/sheet.png: File too large",
     {}},
    {"frames_over_a_size_limit",
     "ulimit -f 64;",
     "--frames 5 5.05 --jobs 2",
     "DIR/frames",
     "cannot write DIR/frames/0000",
     {"frames"}},
};

class WriteFailure : public ::testing::TestWithParam<WriteCase> {};

std::string with_dir(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir);
  return text;
}

TEST_P(WriteFailure, NamesThePathAndLeavesNoPartOfAFile) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  const WriteCase& c = GetParam();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string dir = std::string(cwd) + "/" + fresh_dir(std::string("write_") + c.name);
  std::string output;
  EXPECT_EQ(run("sh -c '" + with_dir(c.limit, dir) + " exec " + renderer() + " --quiet " +
                    c.arguments + " --out " + with_dir(c.out, dir) + "' 2>&1",
                &output),
            1)
      << output;
  EXPECT_NE(output.find(with_dir(c.says, dir)), std::string::npos) << output;
  EXPECT_EQ(names_in(dir), c.left) << output;
  if (std::string(c.name) == "frames_over_a_size_limit") {
    EXPECT_TRUE(names_in(dir + "/frames").empty()) << "no frame file, not even a part of one";
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriteFailure, ::testing::ValuesIn(write_cases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.name);
                         });

// The environment that marks a worker, set by hand, does not make one: the process's parent is
// not the renderer that would have started it, and it has no command pipe. The frame is drawn.
TEST(WorkerEnvironment, SetByHandMakesNoWorker) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  const std::string dir = fresh_dir("worker_environment");
  std::string output;
  EXPECT_EQ(run("LUMATIDE_RENDER_WORKER_OF=$$ " + renderer() + " --quiet --at 5 --out " + dir +
                    "/frame.png 2>&1",
                &output),
            0)
      << output;
  EXPECT_FALSE(read_file(dir + "/frame.png").empty());
}

// A device is written into, not replaced: the full disk of /dev/full is reported.
TEST(WriteFailureOnADevice, FullDeviceIsReported) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::string output;
  EXPECT_EQ(run(renderer() + " --quiet --at 5 --out /dev/full 2>&1", &output), 1) << output;
  EXPECT_NE(output.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << output;
  struct stat info;
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "still the device";
}

}  // namespace
