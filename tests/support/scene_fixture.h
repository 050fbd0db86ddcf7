// Shared helpers for the scene tests: draw a scene as render_frame does, and stand a plain
// texture in for one of the texture set while a layer is isolated.
#pragma once
#include <GL/gl.h>

#include <string>

#include "support/frame_fixture.h"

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
