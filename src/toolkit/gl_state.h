// OpenGL state helpers shared by the frame dispatcher, the toolkit and the scenes.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

#include "toolkit/screen.h"

// The mask of every "push all attributes": the twenty OpenGL 1.x attribute groups, current
// (0x1) through scissor (0x80000). GL_ALL_ATTRIB_BITS is 0xFFFFFFFF in this gl.h and also takes
// later groups (multisample), which nothing here changes.
inline constexpr GLbitfield all_attrib_bits = 0x000FFFFF;

// Makes `mode` the current matrix stack and loads the identity on it; `mode` stays current.
inline void set_identity(GLenum mode) {
  glMatrixMode(mode);
  glLoadIdentity();
}

// The projection of the screen-space layers: the unit square over the viewport, (0, 0) at the
// top left and y down (projection identity, then gluOrtho2D(0, 1, 1, 0)); the projection stack
// stays current.
inline void load_screen_projection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, 1, 1, 0);
}

// The screen projection, then model-view identity (current).
inline void load_screen_view() {
  load_screen_projection();
  set_identity(GL_MODELVIEW);
}

// Texture identity, then the screen view: every matrix of a plain screen-space layer.
inline void load_screen_matrices() {
  set_identity(GL_TEXTURE);
  load_screen_view();
}

// Clears colour and depth to black and 1, in that order of settings: depth, colour, clear.
inline void clear_to_black() {
  glClearDepth(1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The viewport of the whole window.
inline void set_window_viewport() {
  glViewport(0, 0, screen_width, screen_height);
}
