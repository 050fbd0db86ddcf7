// The previous frame survives a swap that discards the back buffer.
#include "host/frame_keep.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/timeline.h"
#include "support/frame_fixture.h"
#include "toolkit/gl_state.h"

namespace {

// A picture with structure in every corner: four coloured quadrants and a diagonal.
void draw_test_picture() {
  glViewport(0, 0, 640, 480);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_QUADS);
  const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  for (int q = 0; q < 4; ++q) {
    const float x = (q % 2) - 1.0f, y = (q / 2) - 1.0f;
    glColor3fv(colours[q]);
    glVertex2f(x, y);
    glVertex2f(x + 1, y);
    glVertex2f(x + 1, y + 1);
    glVertex2f(x, y + 1);
  }
  glEnd();
  glColor3f(1, 1, 1);
  glBegin(GL_TRIANGLES);
  glVertex2f(-1, -1);
  glVertex2f(1, 0.9f);
  glVertex2f(0.9f, 1);
  glEnd();
}

void get_matrix(GLenum which, float out[16]) {
  glGetFloatv(which, out);
}

TEST(FrameKeep, ThePreviousFrameComesBackAfterTheBufferIsClobbered) {
  if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
  draw_test_picture();
  const Frame before = read_frame();

  // State a scene might leave behind, which the host must not disturb.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 3, 0, 2, -1, 1);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(2, 2, 2);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glColor3f(0.25f, 0.5f, 0.75f);
  glViewport(0, 0, 128, 128);
  float projection[16], texture[16], modelview[16];
  get_matrix(GL_PROJECTION_MATRIX, projection);
  get_matrix(GL_TEXTURE_MATRIX, texture);
  get_matrix(GL_MODELVIEW_MATRIX, modelview);

  keep_frame();
  // A driver that discards the back buffer on swap: garbage in its place.
  glPushAttrib(all_attrib_bits);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
  restore_frame();

  const Frame after = read_frame();
  ASSERT_EQ(before.rgb.size(), after.rgb.size());
  EXPECT_EQ(0, memcmp(before.rgb.data(), after.rgb.data(), before.rgb.size()));

  float m[16];
  get_matrix(GL_PROJECTION_MATRIX, m);
  EXPECT_EQ(0, memcmp(m, projection, sizeof m));
  get_matrix(GL_TEXTURE_MATRIX, m);
  EXPECT_EQ(0, memcmp(m, texture, sizeof m));
  get_matrix(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(0, memcmp(m, modelview, sizeof m));
  GLint mode = 0, viewport[4] = {};
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(viewport[2], 128);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[1], 0.5f);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST(FrameKeep, FramesAreKeptWhereTheNextFrameDrawsOverThem) {
  // The greetings' trails read the previous picture from demo_time 22 to 24; the frames before
  // them are kept from 20 on, so a slow frame rate still finds its previous frame.
  const struct {
    float demo_time;
    bool kept;
  } cases[] = {{0.0f, false},  {19.99f, false},      {20.0f, true},  {21.99f, true},
               {22.0f, true},  {23.99f, true},       {24.0f, false}, {33.0f, false},
               {-5.0f, false}, {timeline_end, false}};
  for (const auto& c : cases)
    EXPECT_EQ(previous_frame_read_after(c.demo_time), c.kept) << c.demo_time;
}

}  // namespace
