// Single frames against the whole run: `lumatide_render --at T` must give, pixel for pixel, the
// frame at T of one continuous capture of the whole timeline from 0 at the same frame rate
// (`--frames 0 54.5 --jobs 1 --checksums`, the checksum of every frame's pixels, drawn once for
// every case by the ctest fixture replay_capture, at 6000/1001 fps). The long checks run
// the same cases against a capture at 60 fps: LUMATIDE_REPLAY_CAPTURE names its checksum file
// and LUMATIDE_REPLAY_FPS its rate.
//
// The frames are chosen from the timeline's rows and the scenes' records (support/
// timeline_samples.h): every row's first, second and last frames and its quarter, half and
// three quarters (what each scene change inherits, and a scene's own frames), and for every
// stretch a record names, its first frame and the one before it (the sprite table, the grain,
// the depth warp easing its grid, the greetings' trails, the texture filters left...). A scene
// that starts to leave something for later frames without saying so in its record shows here
// as a single frame that differs from the whole run.
#include "replay/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/timeline.h"
#include "support/timeline_samples.h"
#include "tools/render/render_run.h"

namespace {

std::string capture_file() {
  const char* file = getenv("LUMATIDE_REPLAY_CAPTURE");
  return file ? file : LUMATIDE_REPLAY_CAPTURE;
}

// Checksum of frame k of the whole run, from the capture's lines; empty without one.
std::string whole_run_checksum(long k) {
  std::ifstream in(capture_file());
  std::string index, checksum;
  while (in >> index >> checksum)
    if (atol(index.c_str()) == k) return checksum;
  return "";
}

// The renderer's checksum of an image: 64-bit FNV-1a of its RGB bytes, top row first.
std::string checksum_of(const Image& image) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : image.rgb) hash = (hash ^ byte) * 1099511628211ull;
  char text[24];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

const TimelineRow& row_named(const char* name) {
  for (const TimelineRow& row : timeline_rows())
    if (std::string(row.name) == name) return row;
  ADD_FAILURE() << "no row " << name;
  return timeline_rows().front();
}

// The stretch of the row's scene that draws rand() values.
SceneTimes grain_stretch(const TimelineRow& row) {
  for (const LastingEffect& effect : *row.first.lasting)
    if (effect.what == Lasting::rand_values) return effect.when;
  ADD_FAILURE() << row.name << " draws no rand() values";
  return every_frame;
}

std::string fps_text() {
  const char* fps = getenv("LUMATIDE_REPLAY_FPS");
  return fps ? fps : LUMATIDE_REPLAY_FPS;
}

double fps_value() {
  const std::string text = fps_text();
  const size_t slash = text.find('/');
  return slash == std::string::npos
             ? atof(text.c_str())
             : atof(text.substr(0, slash).c_str()) / atof(text.substr(slash + 1).c_str());
}

// The frame of the run at or just after the sample's time, or the frame before that one.
long frame_of(const TimelineSample& sample, double fps) {
  return replay_frames_before(sample.time, fps) - (sample.before ? 1 : 0);
}

class SingleFrame : public ::testing::TestWithParam<TimelineSample> {
 protected:
  void SetUp() override {
    if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
    if (access(capture_file().c_str(), R_OK) != 0)
      GTEST_SKIP() << "no capture in " << capture_file();
  }
};

TEST_P(SingleFrame, EqualsTheFrameOfTheWholeRun) {
  const TimelineSample& c = GetParam();
  const double fps = fps_value();
  const long k = frame_of(c, fps);
  const std::string out = fresh_dir("replay_" + c.name) + "/at.png";
  ASSERT_EQ(run(renderer() + " --quiet --fps " + fps_text() + " --at " +
                decimal(replay_frame_time(k, fps)) + " --out " + out),
            0);
  const Image at = read_png(out);
  ASSERT_EQ(at.width, 640);
  const std::string whole = whole_run_checksum(k);
  ASSERT_FALSE(whole.empty()) << "frame " << k << " is not in the capture";
  EXPECT_EQ(checksum_of(at), whole) << "frame " << k;
}

INSTANTIATE_TEST_SUITE_P(AcrossTheTimeline, SingleFrame, ::testing::ValuesIn(timeline_samples()),
                         [](const auto& info) { return info.param.name; });

// A time between two frames of the run is drawn exactly, after the frames before it: the same
// picture as when every one of those frames is drawn for real. (54.5, past the last frame,
// draws nothing and so shows the last frame.)
TEST(SingleFrameBetweenFrames, IsDrawnAtItsTimeAfterTheFramesBeforeIt) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  const double fps = fps_value();
  const std::string dir = fresh_dir("replay_between");
  // In the middle of the cube shell's grain: rand() and the noise generator carry the
  // opening's draws.
  const TimelineRow& row = row_named("cube_shell");
  const float grain_end =
      first_time_within(row, row.first, {grain_stretch(row).to, scene_time_end});
  const long k = replay_frames_before((row.lower + grain_end) / 2, fps);
  const double between = (replay_frame_time(k, fps) + replay_frame_time(k + 1, fps)) / 2;
  const std::string common =
      renderer() + " --quiet --fps " + fps_text() + " --at " + decimal(between) + " --out " + dir;
  ASSERT_EQ(run(common + "/replayed.png"), 0);
  ASSERT_EQ(run(common + "/every_frame.png --full-history"), 0);
  const Image replayed = read_png(dir + "/replayed.png");
  ASSERT_EQ(replayed.width, 640);
  EXPECT_EQ(mean_abs_difference(replayed, read_png(dir + "/every_frame.png")), 0.0);

  if (access(capture_file().c_str(), R_OK) != 0) return;
  EXPECT_NE(checksum_of(replayed), whole_run_checksum(k))
      << "a time between frames is not the frame before it";
  const long last = replay_frames_up_to(timeline_end, fps) - 1;
  ASSERT_EQ(
      run(renderer() + " --quiet --fps " + fps_text() + " --at 54.5 --out " + dir + "/end.png"), 0);
  EXPECT_EQ(checksum_of(read_png(dir + "/end.png")), whole_run_checksum(last));
}

}  // namespace
