// Helpers for the opening scenes' tests: draw a scene as render_frame does, and isolate the
// layer one texture contributes by drawing the frame again with that texture made black.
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

// What the textures in `slots` add to the frame at t: the frame minus the same frame drawn with
// those textures black, per channel, clamped at 0. The scene must be stateless at t.
Frame layer_of(Scene scene, float t, GLuint* const* slots, int slot_count);
inline Frame layer_of(Scene scene, float t, GLuint& slot) {
  GLuint* const slots[] = {&slot};
  return layer_of(scene, t, slots, 1);
}

// Pixels of the region x0 <= x < x1, y0 <= y < y1 (bottom-up) whose largest channel is above
// threshold.
long lit_pixels(const Frame& frame, int threshold, int x0, int y0, int x1, int y1);
inline long lit_pixels(const Frame& frame, int threshold) {
  return lit_pixels(frame, threshold, 0, 0, frame.width, frame.height);
}

// Mean over all pixels of the absolute channel difference between two frames.
double mean_difference(const Frame& a, const Frame& b);
// The same after taking each frame's own mean off each channel, so that a uniform layer added
// to one of them (a flash) counts for little.
double shape_difference(const Frame& a, const Frame& b);
