// The parallel capture against the sequential one: --frames and --video drawn by several worker
// processes, each replaying the run up to the parts it draws, give the same bytes as one
// process drawing every frame in turn. The ranges cross several part boundaries, and the
// frames range holds the greetings' trails, which no part may start inside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "render_run.h"
#include "replay/replay.h"

namespace {

class ParallelCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  }
};

TEST_F(ParallelCapture, FramesAreTheSequentialFrames) {
  const std::string range = " --quiet --fps 12 --frames 21.5 24.5 --out ";
  const std::string one = fresh_dir("parallel_frames_1"), four = fresh_dir("parallel_frames_4");
  ASSERT_EQ(run(renderer() + range + one + " --jobs 1"), 0);
  ASSERT_EQ(run(renderer() + range + four + " --jobs 4"), 0);
  const long count = replay_frames_up_to(24.5, 12) - replay_frames_before(21.5, 12);
  ASSERT_GT(count, 240);
  for (long k = 0; k < count; ++k) {
    const std::string bytes = read_file(frame_path(one, k));
    ASSERT_FALSE(bytes.empty()) << "frame " << k;
    ASSERT_TRUE(bytes == read_file(frame_path(four, k))) << "frame " << k;
  }
  EXPECT_TRUE(read_file(frame_path(one, count)).empty());
  EXPECT_TRUE(read_file(frame_path(four, count)).empty());
}

TEST_F(ParallelCapture, VideoIsTheSequentialVideo) {
  if (run("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
  const std::string dir = fresh_dir("parallel_video");
  const std::string range = " --quiet --fps 30 --video --from 40 --to 40.5 --out " + dir;
  ASSERT_EQ(run(renderer() + range + "/one.mp4 --jobs 1"), 0);
  // Descriptors 3 to 5 closed, as from a terminal: the pipes then take the numbers the workers
  // use for their own, and must still reach the right ones.
  ASSERT_EQ(run(renderer() + range + "/three.mp4 --jobs 3 3>&- 4>&- 5>&-"), 0);
  const std::string one = read_file(dir + "/one.mp4");
  EXPECT_GT(one.size(), 10000u);
  EXPECT_TRUE(one == read_file(dir + "/three.mp4"));
}

}  // namespace
