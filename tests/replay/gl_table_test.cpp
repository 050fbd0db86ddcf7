// OpenGL through the table: with drawing off a frame leaves every pixel and OpenGL's state,
// the matrices GLU would load included, as they were, while its own work (the random draws)
// goes on exactly as with drawing on, and the queries still answer.
#include "replay/gl_table.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "host/timeline.h"
#include "support/frame_fixture.h"
#include "support/random_position.h"
#include "support/timeline_samples.h"

namespace {

// The state a frame changes on its way, which its attribute pop does not restore.
struct GlSnapshot {
  std::vector<unsigned char> pixels;
  std::array<GLfloat, 16> modelview, projection, texture;
  std::array<GLint, 4> viewport;
  GLint matrix_mode, bound;
  bool operator==(const GlSnapshot&) const = default;
};

GlSnapshot snapshot() {
  GlSnapshot s;
  s.pixels = read_frame().rgb;
  glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
  glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
  glGetFloatv(GL_TEXTURE_MATRIX, s.texture.data());
  glGetIntegerv(GL_VIEWPORT, s.viewport.data());
  glGetIntegerv(GL_MATRIX_MODE, &s.matrix_mode);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.bound);
  return s;
}

class GlTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
  void TearDown() override { set_gl_drawing(true); }
};

// One frame of every row, drawn with drawing off after a frame drawn for real: nothing of the
// picture, the matrices (which the scenes load through GLU too) or the viewport moves.
TEST_F(GlTable, DrawingOffLeavesPicturesAndStateAsTheyWere) {
  for (const TimelineRow& row : timeline_rows()) {
    SCOPED_TRACE(row.name);
    draw_frame(row.lower);
    const GlSnapshot before = snapshot();
    EXPECT_FALSE(before.projection == GlSnapshot{}.projection) << "a frame loads its matrices";
    set_gl_drawing(false);
    EXPECT_FALSE(gl_drawing());
    draw_frame((row.lower + row.upper) / 2);
    set_gl_drawing(true);
    EXPECT_TRUE(snapshot() == before);
  }
}

// The frames the replay runs without drawing draw the same random values as when they draw.
TEST_F(GlTable, FramesDrawTheSameRandomValuesWithDrawingOff) {
  for (const TimelineSample& sample : timeline_samples()) {
    SCOPED_TRACE(sample.name);
    const float t = sample.before ? std::nextafter(sample.time, -1.0f) : sample.time;
    draw_frame(t);  // fills any table the scene fills once, so both draws below start alike
    long drawn[2][2];
    const long start = rand_position();
    for (int off = 0; off < 2; ++off) {
      set_rand_position(start);
      const long rand_before = rand_position(), lcg_before = lcg_position();
      set_gl_drawing(off == 0);
      draw_frame(t);
      set_gl_drawing(true);
      drawn[off][0] = rand_position() - 3 - rand_before;
      drawn[off][1] = lcg_position() - 3 - lcg_before;
    }
    EXPECT_EQ(drawn[1][0], drawn[0][0]) << "rand() values";
    EXPECT_EQ(drawn[1][1], drawn[0][1]) << "lcg_next values";
  }
}

TEST_F(GlTable, QueriesAnswerWithDrawingOff) {
  glViewport(0, 0, 123, 45);
  set_gl_drawing(false);
  glViewport(0, 0, 10, 10);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLuint name = 0;
  glGenTextures(1, &name);
  set_gl_drawing(true);
  EXPECT_EQ(viewport[2], 123);
  EXPECT_EQ(viewport[3], 45);
  EXPECT_NE(name, 0u);
  glViewport(0, 0, 640, 480);
}

}  // namespace
