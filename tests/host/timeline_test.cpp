// The command line, the clock formula and the scene table.
#include "host/timeline.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "host/command_line.h"
#include "scenes/scenes.h"
#include "support/frame_fixture.h"

namespace {

// One argument vector, program name first, and whether it should select a window.
struct CommandLineCase {
  std::vector<const char*> args;
  bool window;
};

// The cases fix three rules: the match is exact and case-sensitive, only the argument right after
// the program name counts, and further arguments do no harm. A lone program name and an empty
// argument both mean no window.
TEST(CommandLine, OnlyAnExactFirstDashWSelectsAWindow) {
  const CommandLineCase cases[] = {
      {{"lumatide"}, false},
      {{"lumatide", "-w"}, true},
      {{"lumatide", "-w", "extra"}, true},
      {{"lumatide", "-W"}, false},
      {{"lumatide", "-wx"}, false},
      {{"lumatide", "-window"}, false},
      {{"lumatide", "w"}, false},
      {{"lumatide", ""}, false},
      {{"lumatide", "-x", "-w"}, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Joined only to show the failing command line in the message.
    for (const char* a : c.args) joined += std::string(a) + " ";
    EXPECT_EQ(wants_window(static_cast<int>(c.args.size()), c.args.data()), c.window) << joined;
  }
}

// Builds a timeval without normalising it, so micros may exceed a million, as in the one-pattern
// check below.
timeval at(long seconds, long micros) {
  timeval t;
  t.tv_sec = seconds;
  t.tv_usec = micros;
  return t;
}

// The origin has a half-second part, so the microsecond difference can come out positive or
// negative. The cases cover zero, one whole pattern, a borrow, and both sides of the end.
TEST(Clock, DemoTimeIsSecondsTimes139Over960) {
  const timeval origin = at(1000, 500000);
  EXPECT_EQ(demo_time_between(origin, origin), 0.0f);
  // One pattern is 960/139 s = 6.906475 s.
  EXPECT_NEAR(demo_time_between(origin, at(1006, 500000 + 906475)), 1.0f, 1e-6);
  // A negative microsecond difference borrows from the whole seconds.
  EXPECT_NEAR(demo_time_between(origin, at(1001, 400000)), 0.9 * 139 / 960, 1e-6);
  // The end of the timeline, 54.5 patterns, is about 376.4 s after the origin.
  EXPECT_LT(demo_time_between(origin, at(1376, 900000)), 54.5f);
  // 376.40 s is 54.4996 patterns and 376.45 s is 54.5068, so the two checks enclose the end
  // closely.
  EXPECT_GT(demo_time_between(origin, at(1376, 950000)), 54.5f);
}

TEST(Clock, ClockStepsStayFinite) {
  const timeval origin = at(2000000000, 0);
  // Set back by an hour: negative time, which the first row takes as it is.
  EXPECT_NEAR(demo_time_between(origin, at(2000000000 - 3600, 0)), -3600.0 * 139 / 960, 1e-2);
  // Forward by 30 days: far past the end, no overflow into negative time.
  EXPECT_GT(demo_time_between(origin, at(2000000000 + 30L * 86400, 0)), 54.5f);
}

// What a lookup at demo_time should return: the number of calls, then scene and local time for
// each. The second pair is compared only when count is 2.
struct Row {
  float demo_time;
  int count;
  SceneFunction first;
  float first_time;
  SceneFunction second;
  float second_time;
};

TEST(Timeline, EveryBoundaryRunsTheLaterRow) {
  const Row rows[] = {
      {-3.0f, 1, scene_smoke_sphere, -3.0f, nullptr, 0},
      {0.0f, 1, scene_smoke_sphere, 0.0f, nullptr, 0},
      {7.5f, 1, scene_smoke_sphere, 7.5f, nullptr, 0},
      {8.0f, 1, scene_cube_shell, 0.0f, nullptr, 0},
      {10.0f, 1, scene_frame_tunnel, 0.0f, nullptr, 0},
      {11.25f, 1, scene_frame_tunnel, 1.25f, nullptr, 0},
      {11.5f, 1, scene_fog_lattice, -0.5f, nullptr, 0},
      {12.0f, 1, scene_fog_lattice, 0.0f, nullptr, 0},
      {14.0f, 1, scene_spiked_mesh, 0.0f, nullptr, 0},
      {16.0f, 1, scene_icosahedron_mirror, 0.0f, nullptr, 0},
      {18.0f, 1, scene_depth_warp_approach, 0.0f, nullptr, 0},
      {20.0f, 1, scene_exploding_mesh, 0.0f, nullptr, 0},
      {22.0f, 1, scene_greetings, 0.0f, nullptr, 0},
      {31.75f, 1, scene_greetings, 9.75f, nullptr, 0},
      {32.0f, 2, scene_greetings, 10.0f, scene_glow_tumble, 0.0f},
      {33.5f, 2, scene_greetings, 11.5f, scene_glow_tumble, 1.5f},
      {34.0f, 1, scene_glow_tumble, 2.0f, nullptr, 0},
      {36.0f, 1, scene_wobble_backdrop, 0.0f, nullptr, 0},
      {38.0f, 1, scene_tube, 0.0f, nullptr, 0},
      {40.0f, 1, scene_frame_corridor, 0.0f, nullptr, 0},
      {42.0f, 1, scene_needle_swarm, 0.0f, nullptr, 0},
      {43.5f, 1, scene_jelly_blob, -0.5f, nullptr, 0},
      {47.75f, 1, scene_jelly_blob, 3.75f, nullptr, 0},
      {48.0f, 1, scene_cube_swarm, 0.0f, nullptr, 0},
      {50.0f, 1, scene_zoom_glow, 0.0f, nullptr, 0},
      {52.0f, 1, scene_wave_glow, 0.0f, nullptr, 0},
      {54.25f, 1, scene_wave_glow, 2.25f, nullptr, 0},
      {54.5f, 0, nullptr, 0, nullptr, 0},
      {60.0f, 0, nullptr, 0, nullptr, 0},
  };
  for (const Row& row : rows) {
    SceneCall calls[2] = {};
    const int count = timeline_lookup(row.demo_time, calls);
    // A wrong count stops the test, since the entries read below depend on it.
    ASSERT_EQ(count, row.count) << row.demo_time;
    if (count >= 1) {
      EXPECT_EQ(calls[0].scene, row.first) << row.demo_time;
      EXPECT_EQ(calls[0].scene_time, row.first_time) << row.demo_time;
    }
    if (count == 2) {
      EXPECT_EQ(calls[1].scene, row.second) << row.demo_time;
      EXPECT_EQ(calls[1].scene_time, row.second_time) << row.demo_time;
    }
  }
  // Just below a boundary the earlier row still runs.
  SceneCall calls[2];
  // nextafter gives the largest float below the boundary, about 7.9999995 here, so even the
  // smallest step back must select the earlier row.
  ASSERT_EQ(timeline_lookup(std::nextafter(8.0f, 0.0f), calls), 1);
  EXPECT_EQ(calls[0].scene, scene_smoke_sphere);
  ASSERT_EQ(timeline_lookup(std::nextafter(34.0f, 0.0f), calls), 2);
  ASSERT_EQ(timeline_lookup(std::nextafter(54.5f, 0.0f), calls), 1);
  EXPECT_EQ(calls[0].scene, scene_wave_glow);
}

// Covers six error codes by name; the last check shows that a code outside them yields UNKNOWN,
// not a null pointer.
TEST(ErrorNames, EveryCodeHasItsName) {
  EXPECT_STREQ(gl_error_name(GL_INVALID_ENUM), "GL_INVALID_ENUM");
  EXPECT_STREQ(gl_error_name(GL_INVALID_VALUE), "GL_INVALID_VALUE");
  EXPECT_STREQ(gl_error_name(GL_INVALID_OPERATION), "GL_INVALID_OPERATION");
  EXPECT_STREQ(gl_error_name(GL_STACK_OVERFLOW), "GL_STACK_OVERFLOW");
  EXPECT_STREQ(gl_error_name(GL_STACK_UNDERFLOW), "GL_STACK_UNDERFLOW");
  EXPECT_STREQ(gl_error_name(GL_OUT_OF_MEMORY), "GL_OUT_OF_MEMORY");
  EXPECT_STREQ(gl_error_name(0x0506), "UNKNOWN");
}

// Gives each test a current OpenGL context, or skips it where none can be made. The skip returns
// from SetUp before any OpenGL call. Pending errors are then read away, because draw_frame reports
// errors and would blame an older one on the test.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
    while (glGetError() != GL_NO_ERROR) {
    }
  }
};

// The buffer is cleared to a known colour first, so an untouched picture can be told from a drawn
// one. In 8 bits 0.25, 0.5 and 0.75 become about 64, 128 and 191, with a tolerance of 1 for
// rounding.
TEST_F(FrameTest, AtTheEndNothingIsDrawnAndAfterItTheTimelineIsOver) {
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(draw_frame(timeline_end));
  const Frame frame = read_frame();
  const Rgb mean = frame.mean();
  EXPECT_NEAR(mean.r, 64, 1);
  EXPECT_NEAR(mean.g, 128, 1);
  EXPECT_NEAR(mean.b, 191, 1);
  EXPECT_FALSE(draw_frame(timeline_end + 0.01f));
  glPopAttrib();  // the push of a frame past the end is left for the process exit
}

// Two bad calls come before the frame, yet one name is expected. The frame is at timeline_end,
// where no scene runs that could add errors of its own.
TEST_F(FrameTest, OneErrorNameIsPrintedPerFrame) {
  glEnable(0x1234);  // GL_INVALID_ENUM
  glMatrixMode(0x5678);
  testing::internal::CaptureStdout();
  draw_frame(timeline_end);
  // The program's text may still sit in the stdio buffer; it has to reach the capture before that
  // is read.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nGL_INVALID_ENUM\n");
  // Leftover errors are cleared so that the second frame starts without any and must print
  // nothing.
  while (glGetError() != GL_NO_ERROR) {
  }
  testing::internal::CaptureStdout();
  draw_frame(timeline_end);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
