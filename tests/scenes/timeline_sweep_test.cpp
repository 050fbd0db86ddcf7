// Draws every scene of the timeline through draw_frame at four times per row, in timeline
// order, and checks what any frame must satisfy: no OpenGL error, finite matrices afterwards,
// and a picture that is not black unless the scene is meant to be black at that moment.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/timeline.h"
#include "support/frame_fixture.h"

namespace {

// Moments at which the picture is meant to be black or nearly so (no pixel above
// `black_level`), with the reason. Scenes that only start a layer at 0 are not listed: the tube
// at demo_time 38 has a black tube but its mesh and strips already show.
struct ExpectedBlack {
  const char* row;    // the timeline row
  double scene_time;  // of its scene
  const char* reason;
  double demo_time() const {
    for (const TimelineRow& r : timeline_rows())
      if (std::string(r.name) == row) return r.first.offset + scene_time;
    ADD_FAILURE() << "no row " << row;
    return -1;
  }
};

constexpr ExpectedBlack expected_black[] = {
    {"smoke_sphere", 7.999, "smoke sphere: the grain has turned the picture black"},
    {"fog_lattice", -0.5,
     "fog lattice at -0.5: planes, mesh and corner image at colour 0, only a faint flash"},
    {"frame_corridor", 0,
     "frame corridor at 0: level 0, frames, glow source and warp black; flash at 0.2 / 32"},
    {"needle_swarm", 0,
     "needle swarm at 0: level 0, needles, squares and tile black; flash at 0.3 / 32"},
    {"jelly_blob", -0.5,
     "jelly blob at -0.5: blob level 0 and the point swarm above the glow source"},
    {"wave_glow", 2.3, "wave glow after 2.25: every contribution has faded out"},
};

constexpr int black_level = 4;

bool is_expected_black(double demo_time) {
  for (const ExpectedBlack& e : expected_black)
    if (std::fabs(e.demo_time() - demo_time) < 1e-6) return true;
  return false;
}

// Sweep times: the start of each row and three more at quarters of it, plus the expected-black
// moments that fall between them.
std::vector<double> sweep_times() {
  std::vector<double> times;
  for (const TimelineRow& row : timeline_rows())
    for (int k = 0; k < 4; ++k) times.push_back(row.lower + k * (row.upper - row.lower) / 4.0);
  for (const ExpectedBlack& e : expected_black)
    if (std::find(times.begin(), times.end(), e.demo_time()) == times.end())
      times.push_back(e.demo_time());
  std::sort(times.begin(), times.end());
  return times;
}

const char* scene_at(double demo_time) {
  for (const TimelineRow& row : timeline_rows())
    if (demo_time < row.upper) return row.name;
  return "none";
}

// Captures what draw_frame prints (the error report) while it draws one frame.
class StdoutCapture {
 public:
  StdoutCapture() {
    fflush(stdout);
    file_ = tmpfile();
    saved_ = dup(fileno(stdout));
    dup2(fileno(file_), fileno(stdout));
  }
  std::string finish() {
    fflush(stdout);
    dup2(saved_, fileno(stdout));
    close(saved_);
    std::string text;
    rewind(file_);
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    fclose(file_);
    return text;
  }

 private:
  FILE* file_;
  int saved_;
};

bool matrix_finite(GLenum which) {
  GLfloat m[16];
  glGetFloatv(which, m);
  for (float v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

TEST(SceneSweep, EverySceneDrawsCleanFramesAcrossTheTimeline) {
  if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  while (glGetError() != GL_NO_ERROR) {
  }
  for (double demo_time : sweep_times()) {
    const float t = static_cast<float>(demo_time);
    const std::string where =
        std::string(scene_at(demo_time)) + " at demo_time " + std::to_string(demo_time);
    StdoutCapture capture;
    const bool drawn = draw_frame(t);
    const std::string printed = capture.finish();
    ASSERT_TRUE(drawn) << where;
    EXPECT_EQ(printed, "") << where << ": OpenGL error reported";
    // Errors the frame's closing pop raised, or more than the one the frame reported.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << where;
    EXPECT_TRUE(matrix_finite(GL_MODELVIEW_MATRIX)) << where;
    EXPECT_TRUE(matrix_finite(GL_PROJECTION_MATRIX)) << where;
    EXPECT_TRUE(matrix_finite(GL_TEXTURE_MATRIX)) << where;

    const Frame frame = read_frame();
    char name[64];
    snprintf(name, sizeof name, "sweep_%07.3f", demo_time);
    save_frame(frame, name);
    const int brightest = frame.max_channel(0, 0, frame.width, frame.height);
    if (is_expected_black(demo_time))
      EXPECT_LE(brightest, black_level) << where << " should be black";
    else
      EXPECT_GT(brightest, black_level) << where << ": unexpectedly black frame";
  }
}

}  // namespace
