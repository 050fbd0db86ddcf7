// The end of the timeline and what the four closing scenes share: the last frame at exactly
// 54.5 draws nothing, the one after it ends the demo, and no closing scene draws from rand()
// except the cube swarm's two values per frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "host/timeline.h"
#include "scenes/scenes.h"
#include "support/scene_fixture.h"

namespace {

class TimelineEnd : public SceneTest {};

// Just below 54.5 the finale still runs (and, faded out, clears to black); at exactly 54.5 no
// scene is called and the picture already in the buffer stays; above it the frame is refused.
TEST_F(TimelineEnd, NothingIsDrawnAtTheEndAndTheFrameAfterEndsTheDemo) {
  fill_colour_buffer(0.5f);
  EXPECT_TRUE(draw_frame(timeline_end - 0.01f));
  EXPECT_EQ(read_frame().max_channel(0, 0, 640, 480), 0) << "the faded finale clears to black";

  fill_colour_buffer(0.5f);
  EXPECT_TRUE(draw_frame(timeline_end));
  const Frame at_end = read_frame();
  EXPECT_NEAR(at_end.mean().r, 127.5, 1.0) << "the grey is untouched";
  EXPECT_LE(at_end.max_channel(0, 0, 640, 480), 128) << "the grey is untouched";

  fill_colour_buffer(0.5f);
  EXPECT_FALSE(draw_frame(timeline_end + 0.01f));
  glPopAttrib();  // the refused frame leaves its push, as the process would end there
  EXPECT_NEAR(read_frame().mean().r, 127.5, 1.0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The closing rows, by name: the last four of the timeline.
constexpr const char* closing_rows[] = {"jelly_blob", "cube_swarm", "zoom_glow", "wave_glow"};

// Each closing row calls its scene from its lower bound to just below its upper one, with
// demo_time minus its offset (the jelly blob from -0.5, in its lead-in); the last ends the
// timeline.
TEST_F(TimelineEnd, ClosingRowsCallTheirScenes) {
  for (const char* name : closing_rows) {
    const TimelineRow& row = timeline_row(name);
    for (const float demo_time : {row.lower, std::nextafter(row.upper, row.lower)}) {
      SceneCall calls[2];
      ASSERT_EQ(timeline_lookup(demo_time, calls), 1) << "demo_time " << demo_time;
      EXPECT_EQ(calls[0].scene, row.first.draw) << "demo_time " << demo_time;
      EXPECT_EQ(calls[0].scene_time, demo_time - row.first.offset) << "demo_time " << demo_time;
    }
  }
  EXPECT_EQ(timeline_row("jelly_blob").lower - timeline_row("jelly_blob").first.offset, -0.5f);
  EXPECT_EQ(timeline_row(closing_rows[3]).upper, timeline_end);
  SceneCall calls[2];
  EXPECT_EQ(timeline_lookup(timeline_end, calls), 0);
}

// rand() is one sequence for the whole program, so a scene that takes values it should not
// shifts every later overlay: a frame of each closing scene, in its lead-in and at a quarter
// and three quarters of its row, takes just the values its record says.
TEST_F(TimelineEnd, ClosingScenesTakeOnlyTheirRandomValues) {
  for (const char* name : closing_rows) {
    const TimelineRow& row = timeline_row(name);
    for (const double share : {0.05, 0.25, 0.75}) {
      const float t =
          static_cast<float>(row.lower + share * (row.upper - row.lower) - row.first.offset);
      int values = 0;
      for (const LastingEffect& effect : *row.first.lasting)
        if (effect.what == Lasting::rand_values && effect.when.holds(t)) values += effect.values;
      std::srand(4242);
      EXPECT_EQ(run_scene(row.first.draw, t), GLenum(GL_NO_ERROR)) << name;
      const int next = std::rand();
      std::srand(4242);
      for (int i = 0; i < values; ++i) std::rand();
      EXPECT_EQ(next, std::rand()) << name << " at " << t << " should take " << values;
    }
  }
}

// Through draw_frame, as the program draws them, frames across the four closing rows raise no
// OpenGL error (draw_frame would print it) and leave finite matrices.
TEST_F(TimelineEnd, ClosingFramesRaiseNoErrorAndLeaveFiniteMatrices) {
  for (float demo_time = timeline_row(closing_rows[0]).lower; demo_time < timeline_end;
       demo_time += 0.3125f) {
    while (glGetError() != GL_NO_ERROR) {
    }
    ASSERT_TRUE(draw_frame(demo_time));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "after the frame at " << demo_time;
    for (const GLenum matrix : {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX}) {
      GLfloat m[16];
      glGetFloatv(matrix, m);
      for (const GLfloat v : m) EXPECT_TRUE(std::isfinite(v)) << "at " << demo_time;
    }
  }
}

}  // namespace
