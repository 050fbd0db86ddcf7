// Shared helpers for the scene tests: draw a scene as render_frame does, stand a plain texture
// in for one of the texture set, and isolate the layer one texture contributes. The picture
// measures are in support/picture.h.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "host/timeline.h"
#include "support/frame_fixture.h"
#include "support/picture.h"

// Base of the scene tests' fixtures: the demo's context and assets, or the test is skipped.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
};

using Scene = void (*)(float scene_time);

// Draws one frame of the scene under render_frame's attribute push and white colour; returns
// the first OpenGL error raised (GL_NO_ERROR when none).
GLenum run_scene(Scene scene, float t);

// run_scene, then the frame read back; saved as <name>.png when name is not empty.
Frame draw_scene(Scene scene, float t, const std::string& name = "");

// True when the texture has a level-0 image (the file it comes from could be read).
bool texture_has_image(GLuint texture);

// While alive, the texture global `slot` names a 1x1 texture of the given grey instead, so the
// scene draws that layer in black (0) or leaves multiplied layers unchanged (255).
class SwappedTexture {
 public:
  SwappedTexture(GLuint& slot, unsigned char grey);
  // A texture of the given RGBA image (repeat wrapping, linear filtering) instead.
  SwappedTexture(GLuint& slot, int width, int height, const unsigned char* rgba);
  ~SwappedTexture();
  SwappedTexture(const SwappedTexture&) = delete;
  SwappedTexture& operator=(const SwappedTexture&) = delete;

 private:
  GLuint& slot_;
  GLuint saved_;
  GLuint replacement_;
};

// What the textures in `slots` add to the frame of scene(t): the frame minus the same frame
// drawn with those textures black, per channel, clamped at 0; saved as <name>.png when name is
// not empty. The scene must keep no state between frames.
Frame layer_of(Scene scene, float t, GLuint* const* slots, int slot_count,
               const std::string& name = "");
inline Frame layer_of(Scene scene, float t, GLuint& slot, const std::string& name = "") {
  GLuint* const slots[] = {&slot};
  return layer_of(scene, t, slots, 1, name);
}

// Fills the whole colour buffer with (grey, grey, grey).
void fill_colour_buffer(float grey);

// The timeline row of that name ("jelly_blob", "greetings+glow_tumble", ...), so that a test
// drawing through draw_frame takes its bounds from the timeline; fails the test (and returns the
// first row) when there is none.
const TimelineRow& timeline_row(const char* name);

// "<what>_t<t>" with four decimals, a name for save_frame.
std::string frame_name(const char* what, float t);
