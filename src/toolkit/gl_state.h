// OpenGL state helpers shared by the frame dispatcher, the toolkit and the scenes.
#pragma once
#include <GL/gl.h>

// The mask of every "push all attributes": the twenty OpenGL 1.x attribute groups, current
// (0x1) through scissor (0x80000). GL_ALL_ATTRIB_BITS is 0xFFFFFFFF in this gl.h and also takes
// later groups (multisample), which nothing here changes.
inline constexpr GLbitfield all_attrib_bits = 0x000FFFFF;

// Makes `mode` the current matrix stack and loads the identity on it; `mode` stays current.
inline void set_identity(GLenum mode) {
  glMatrixMode(mode);
  glLoadIdentity();
}
