// The clock formula, the timeline's rows and their lookup, the frame's error report.
#include "host/timeline.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "scenes/scenes.h"
#include "support/frame_fixture.h"

namespace {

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

// The rows cover [0, 54.5) without gap or overlap, in increasing order.
TEST(Timeline, RowsFollowEachOtherUpToTheEnd) {
  const auto rows = timeline_rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().lower, 0.0f);
  EXPECT_EQ(rows.back().upper, timeline_end);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_LT(rows[i].lower, rows[i].upper) << rows[i].name;
    if (i > 0) {
      EXPECT_EQ(rows[i].lower, rows[i - 1].upper) << rows[i].name;
    }
  }
}

// Every row calls a scene with its record; a second scene only where one row hands over to the
// next: the overlap's scenes are those of the rows on either side, under the same offsets, so a
// scene's time runs on through it.
TEST(Timeline, OnlyTheOverlapCallsTwoScenesAndEachSceneKeepsItsOffset) {
  const auto rows = timeline_rows();
  int overlaps = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TimelineRow& row = rows[i];
    ASSERT_NE(row.first.draw, nullptr) << row.name;
    ASSERT_NE(row.first.lasting, nullptr) << row.name;
    if (row.second.draw == nullptr) continue;
    ++overlaps;
    ASSERT_NE(row.second.lasting, nullptr) << row.name;
    ASSERT_TRUE(i > 0 && i + 1 < rows.size()) << row.name;
    EXPECT_EQ(row.first.draw, rows[i - 1].first.draw);
    EXPECT_EQ(row.first.offset, rows[i - 1].first.offset);
    EXPECT_EQ(row.second.draw, rows[i + 1].first.draw);
    EXPECT_EQ(row.second.offset, rows[i + 1].first.offset);
  }
  EXPECT_EQ(overlaps, 1);
  // A scene called in more than one row keeps one offset.
  for (const TimelineRow& a : rows)
    for (const TimelineRow& b : rows)
      if (a.first.draw == b.first.draw) {
        EXPECT_EQ(a.first.offset, b.first.offset) << a.name;
      }
}

// A scene starts at scene time 0, or up to half a unit before it in a lead-in; a row that goes
// on with the scene of the row before starts where that one ended.
TEST(Timeline, EachSceneStartsAtZeroOrInAShortLeadIn) {
  const auto rows = timeline_rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const SceneFunction scene = rows[i].first.draw;
    if (i > 0 && (rows[i - 1].first.draw == scene || rows[i - 1].second.draw == scene)) continue;
    const float start = rows[i].lower - rows[i].first.offset;
    EXPECT_LE(start, 0.0f) << rows[i].name;
    EXPECT_GE(start, -0.5f) << rows[i].name;
  }
}

// The lookup calls each row's scenes at its lower bound (lower bounds are inclusive) and in its
// middle, with demo_time minus each offset; just below a bound the row before; negative times
// the first row unchanged; nothing from the end on.
TEST(Timeline, LookupCallsTheRowOfEachMoment) {
  const auto rows = timeline_rows();
  auto expect_row = [](float demo_time, const TimelineRow& row) {
    SceneCall calls[2] = {};
    const int count = timeline_lookup(demo_time, calls);
    ASSERT_EQ(count, row.second.draw ? 2 : 1) << demo_time;
    EXPECT_EQ(calls[0].scene, row.first.draw) << demo_time;
    EXPECT_EQ(calls[0].lasting, row.first.lasting) << demo_time;
    EXPECT_EQ(calls[0].scene_time, demo_time - row.first.offset) << demo_time;
    if (count == 2) {
      EXPECT_EQ(calls[1].scene, row.second.draw) << demo_time;
      EXPECT_EQ(calls[1].scene_time, demo_time - row.second.offset) << demo_time;
    }
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    expect_row(rows[i].lower, rows[i]);
    expect_row((rows[i].lower + rows[i].upper) / 2, rows[i]);
    expect_row(std::nextafter(rows[i].upper, 0.0f), rows[i]);
  }
  expect_row(-3.0f, rows.front());
  SceneCall calls[2];
  EXPECT_EQ(timeline_lookup(timeline_end, calls), 0);
  EXPECT_EQ(timeline_lookup(timeline_end + 5, calls), 0);
}

// Every OpenGL error code is printed under the name its header gives it, any other as UNKNOWN.
#define ERROR_CASE(code) \
  { code, #code }
TEST(ErrorNames, EveryCodeHasTheNameOfItsHeader) {
  const struct {
    unsigned code;
    const char* name;
  } cases[] = {ERROR_CASE(GL_INVALID_ENUM),      ERROR_CASE(GL_INVALID_VALUE),
               ERROR_CASE(GL_INVALID_OPERATION), ERROR_CASE(GL_STACK_OVERFLOW),
               ERROR_CASE(GL_STACK_UNDERFLOW),   ERROR_CASE(GL_OUT_OF_MEMORY)};
  for (const auto& c : cases) EXPECT_STREQ(gl_error_name(c.code), c.name);
  EXPECT_STREQ(gl_error_name(GL_NO_ERROR), "UNKNOWN");
  EXPECT_STREQ(gl_error_name(0x0506), "UNKNOWN");
}
#undef ERROR_CASE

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
