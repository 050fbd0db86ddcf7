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

// The closing rows: which scene each boundary time reaches, with which scene_time.
struct RowCase {
  float demo_time;
  Scene scene;
  float scene_time;
};

constexpr RowCase row_cases[] = {
    {43.5f, scene_jelly_blob, -0.5f},
    {47.999f, scene_jelly_blob, 47.999f - 44},
    {48.0f, scene_cube_swarm, 0.0f},
    {50.0f, scene_zoom_glow, 0.0f},
    {52.0f, scene_wave_glow, 0.0f},
    {timeline_end - 0.001f, scene_wave_glow, timeline_end - 0.001f - 52},
};

TEST_F(TimelineEnd, ClosingRowsCallTheirScenes) {
  for (const RowCase& c : row_cases) {
    SceneCall calls[2];
    ASSERT_EQ(timeline_lookup(c.demo_time, calls), 1) << "demo_time " << c.demo_time;
    EXPECT_EQ(calls[0].scene, c.scene) << "demo_time " << c.demo_time;
    EXPECT_EQ(calls[0].scene_time, c.scene_time) << "demo_time " << c.demo_time;
  }
  SceneCall calls[2];
  EXPECT_EQ(timeline_lookup(timeline_end, calls), 0);
}

// rand() is one sequence for the whole program, so a scene that takes values it should not
// shifts every later overlay. Each case: the scene, the values one frame takes.
struct RandCase {
  const char* name;
  Scene scene;
  float t;
  int values;
};

constexpr RandCase rand_cases[] = {
    {"jelly_blob lead-in", scene_jelly_blob, -0.3f, 0},
    {"jelly_blob", scene_jelly_blob, 1.7f, 0},
    {"cube_swarm", scene_cube_swarm, 0.9f, 2},
    {"zoom_glow", scene_zoom_glow, 1.2f, 0},
    {"wave_glow", scene_wave_glow, 0.6f, 0},
};

TEST_F(TimelineEnd, ClosingScenesTakeOnlyTheirRandomValues) {
  for (const RandCase& c : rand_cases) {
    std::srand(4242);
    EXPECT_EQ(run_scene(c.scene, c.t), GLenum(GL_NO_ERROR)) << c.name;
    const int next = std::rand();
    std::srand(4242);
    for (int i = 0; i < c.values; ++i) std::rand();
    EXPECT_EQ(next, std::rand()) << c.name << " should take " << c.values << " values";
  }
}

// Through draw_frame, as the program draws them, frames across the four closing rows raise no
// OpenGL error (draw_frame would print it) and leave finite matrices.
TEST_F(TimelineEnd, ClosingFramesRaiseNoErrorAndLeaveFiniteMatrices) {
  for (float demo_time = 43.5f; demo_time < timeline_end; demo_time += 0.3125f) {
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
