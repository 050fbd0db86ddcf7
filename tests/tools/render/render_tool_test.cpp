// Runs <run dir>/lumatide_render as a separate process and checks what it writes: the same
// bytes for the same arguments, the host's kept frame, videos. Single frames against the whole
// run are in replay_test.cpp, arguments and failures in arguments_test.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/timeline.h"
#include "render_run.h"
#include "support/frame_fixture.h"

namespace {

class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
    if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
};

// Ranges whose frames depend on earlier frames: the random sprites and grain of the opening,
// the depth warp easing toward its target, the greetings' trails over the kept frame.
struct Range {
  const char* name;
  double from, to;
};
const Range stateful_ranges[] = {
    {"opening_grain", 6.0, 6.06},
    {"depth_warp_easing", 18.5, 18.56},
    {"greetings_trails", 23.0, 23.06},
};

TEST_F(RenderTool, SameArgumentsGiveTheSameBytes) {
  for (const Range& range : stateful_ranges) {
    SCOPED_TRACE(range.name);
    std::string files[2];
    for (int run_index = 0; run_index < 2; ++run_index) {
      const std::string dir = fresh_dir(std::string(range.name) + std::to_string(run_index));
      ASSERT_EQ(run(renderer() + " --quiet --frames " + decimal(range.from) + " " +
                    decimal(range.to) + " --out " + dir),
                0);
      // 0.06 patterns at 60 fps: frames 0 to 24.
      for (int k = 0; k <= 24; ++k) {
        const std::string bytes = read_file(frame_path(dir, k));
        ASSERT_FALSE(bytes.empty()) << "frame " << k;
        files[run_index] += bytes;
      }
      EXPECT_TRUE(read_file(frame_path(dir, 25)).empty()) << "a frame past the range";
    }
    EXPECT_TRUE(files[0] == files[1]);
  }
}

// --no-keep leaves out the host's copy of each finished frame and its drawing back: on the
// offscreen surface, which keeps its picture, that must change no pixel, including under the
// trails that draw over the previous frame.
TEST_F(RenderTool, SkippingTheKeptFrameChangesNoPixel) {
  for (const Range& range : stateful_ranges) {
    SCOPED_TRACE(range.name);
    const std::string kept = fresh_dir(std::string(range.name) + "_kept");
    const std::string skipped = fresh_dir(std::string(range.name) + "_skipped");
    const std::string times = " --frames " + decimal(range.from) + " " + decimal(range.to);
    ASSERT_EQ(run(renderer() + " --quiet" + times + " --out " + kept), 0);
    ASSERT_EQ(run(renderer() + " --quiet --no-keep" + times + " --out " + skipped), 0);
    for (int k = 0; k <= 24; ++k) {
      const std::string a = read_file(frame_path(kept, k));
      ASSERT_FALSE(a.empty()) << "frame " << k;
      EXPECT_TRUE(a == read_file(frame_path(skipped, k))) << "frame " << k;
    }
  }
}

// The whole timeline: frames at k / fps seconds up to timeline_end patterns inclusive.
TEST(RenderToolVideo, FullLengthFrameCountFollowsTheRate) {
  if (access(renderer().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << renderer();
  const struct {
    const char* fps;
    double fps_value;
    long frames;
  } cases[] = {{"60", 60, 22585},
               {"30", 30, 11293},
               {"60000/1001", 60000.0 / 1001, 22562},
               {"24", 24, 9034}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    std::string output;
    ASSERT_EQ(run(renderer() + " --video --dry-run --fps " + c.fps + " --out full.mp4", &output),
              0);
    long frames = 0;
    double duration = 0;
    ASSERT_EQ(sscanf(output.c_str(), "frames %ld\nduration %lf", &frames, &duration), 2) << output;
    EXPECT_EQ(frames, c.frames);
    EXPECT_NEAR(duration, c.frames / c.fps_value, 1e-5);
    // The demo lasts timeline_end patterns: the video is within one frame of it.
    EXPECT_NEAR(duration, timeline_end / patterns_per_second, 1.0 / c.fps_value);
    EXPECT_NE(output.find("lumatide.mp3"), std::string::npos) << "soundtrack muxed";
    EXPECT_NE(output.find(std::string("-framerate ") + c.fps + " "), std::string::npos);
  }
}

// Decodes an audio input to mono 8 kHz 16-bit samples, `seconds` from `start`.
std::vector<short> decode_audio(const std::string& input, double start, double seconds) {
  std::string raw;
  run("ffmpeg -v error -nostdin -ss " + decimal(start) + " -t " + decimal(seconds) + " -i '" +
          input + "' -vn -ac 1 -ar 8000 -f s16le -",
      &raw);
  std::vector<short> samples(raw.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = short((unsigned char)raw[2 * i] | ((unsigned char)raw[2 * i + 1] << 8));
  return samples;
}

double correlation(const std::vector<short>& a, const std::vector<short>& b, int lag) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const long j = long(i) + lag;
    if (j < 0 || j >= long(b.size())) continue;
    ab += double(a[i]) * b[j], aa += double(a[i]) * a[i], bb += double(b[j]) * b[j];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Two seconds from 70 s as a video: its length, its streams, its picture against the frames
// and its sound against the same two seconds of the soundtrack.
TEST_F(RenderTool, ShortVideoHasTheRangeLengthAndTheSoundtrack) {
  if (run("command -v ffprobe >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
  const std::string dir = fresh_dir("video");
  const std::string video = dir + "/part.mp4";
  ASSERT_EQ(run(renderer() + " --quiet --video --from 70s --to 72s --out " + video), 0);
  // Same arguments, same bytes: no encoder version, date or thread-dependent choice in the file.
  const std::string again = dir + "/again.mp4";
  ASSERT_EQ(run(renderer() + " --quiet --video --from 70s --to 72s --out " + again), 0);
  EXPECT_TRUE(read_file(video) == read_file(again));
  EXPECT_GT(read_file(video).size(), 10000u);
  std::string probe;
  ASSERT_EQ(run("ffprobe -v error -show_entries stream=codec_type,width,height,nb_frames,duration"
                " -of default=noprint_wrappers=1 '" +
                    video + "'",
                &probe),
            0);
  // 2 s at 60 fps from a frame at 70 s, both ends included: 121 frames.
  EXPECT_NE(probe.find("codec_type=video\nwidth=640\nheight=480\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("nb_frames=121\n"), std::string::npos) << probe;
  double video_duration = 0, audio_duration = 0;
  const size_t audio_at = probe.find("codec_type=audio");
  ASSERT_NE(audio_at, std::string::npos) << probe;
  sscanf(probe.c_str() + probe.find("duration=") + 9, "%lf", &video_duration);
  sscanf(probe.c_str() + probe.find("duration=", audio_at) + 9, "%lf", &audio_duration);
  EXPECT_NEAR(video_duration, 121 / 60.0, 1e-3);
  EXPECT_NEAR(audio_duration, video_duration, 0.03);

  // The sound is the soundtrack from 70 s: strongly correlated at lag 0, less 20 ms off.
  const std::vector<short> muxed = decode_audio(video, 0, 2.0);
  const std::vector<short> original = decode_audio(run_dir() + "/data/lumatide.mp3", 70, 2.0);
  ASSERT_GT(muxed.size(), 15000u);
  ASSERT_GT(original.size(), 15000u);
  const double aligned = correlation(muxed, original, 0);
  EXPECT_GT(aligned, 0.9);
  EXPECT_LT(correlation(muxed, original, 160), aligned - 0.1);

  // The picture: frame 60 of the video against frame 60 of the same run written as PNG.
  const std::string frames = fresh_dir("video_frames");
  const double t60 = 70 * patterns_per_second + 60 / 60.0 * patterns_per_second;
  ASSERT_EQ(run(renderer() + " --quiet --frames 70s " + decimal(t60) + " --out " + frames), 0);
  ASSERT_EQ(run("ffmpeg -v error -nostdin -y -i '" + video +
                "' -vf 'select=eq(n\\,60)' -frames:v 1 " + frames + "/video60.png"),
            0);
  const Image from_video = read_png(frames + "/video60.png");
  const Image exact = read_png(frame_path(frames, 60));
  const Image other = read_png(frame_path(frames, 0));
  EXPECT_LT(mean_abs_difference(from_video, exact), 3.0);
  EXPECT_LT(mean_abs_difference(from_video, exact), mean_abs_difference(from_video, other));
}

}  // namespace
