// Small drawing fixtures shared by the toolkit tests: a clean GL state, fixture textures made
// in the test, flat rectangles in pixel units and texture read-back.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <vector>

#include "support/frame_fixture.h"

namespace toolkit_test {

using Colour = std::array<int, 3>;

// Full-window viewport, every matrix identity, the usual enables off, colour white, black
// colour and far depth in the whole buffer.
inline void reset_gl() {
  glViewport(0, 0, 640, 480);
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
  for (GLenum cap : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_LIGHTING, GL_TEXTURE_2D,
                     GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_NORMALIZE})
    glDisable(cap);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(1, 1, 1);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Width must make rows a multiple of 4 bytes (the unpack alignment stays at 4).
inline GLuint make_texture(int width, int height, const std::vector<unsigned char>& rgb,
                           GLint filter = GL_NEAREST, GLint wrap = GL_REPEAT) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return name;
}

inline GLuint make_flat_texture(Colour c) {
  std::vector<unsigned char> rgb;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) rgb.push_back((unsigned char)c[k]);
  return make_texture(4, 4, rgb);
}

// 8x8 texture in which every texel has its own colour: (20 + 30 column, 20 + 30 row, 128).
// Row 0 is the first row handed to GL, at texture coordinate t = 0.
inline Colour texel_colour(int column, int row) {
  return {20 + 30 * column, 20 + 30 * row, 128};
}
inline GLuint make_texel_grid_texture() {
  std::vector<unsigned char> rgb;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      for (int v : texel_colour(column, row)) rgb.push_back((unsigned char)v);
  return make_texture(8, 8, rgb);
}

// The start-up state of capture_texture (texture 0): a 128x128 image, repeat, linear.
inline void reset_capture_texture() {
  std::vector<unsigned char> black(128 * 128 * 3, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGB, GL_UNSIGNED_BYTE, black.data());
}

// Untextured rectangle in window pixels (x0 <= x < x1, y0 <= y < y1, bottom-up), at depth z
// in -1..1 (nearer is smaller). Leaves every matrix identity.
inline void fill_pixels(int x0, int y0, int x1, int y1, Colour c, float z = 0) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glOrtho(0, viewport[2], 0, viewport[3], 1, -1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glColor3ub((GLubyte)c[0], (GLubyte)c[1], (GLubyte)c[2]);
  glBegin(GL_QUADS);
  glVertex3f(x0, y0, z);
  glVertex3f(x1, y0, z);
  glVertex3f(x1, y1, z);
  glVertex3f(x0, y1, z);
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glColor3f(1, 1, 1);
}

inline Colour pixel_colour(const Frame& frame, int x, int y) {
  const unsigned char* p = frame.pixel(x, y);
  return {p[0], p[1], p[2]};
}

inline bool near_colour(Colour a, Colour b, int tolerance) {
  for (int k = 0; k < 3; ++k)
    if (a[k] - b[k] > tolerance || b[k] - a[k] > tolerance) return false;
  return true;
}

inline std::array<float, 16> current_matrix(GLenum which) {
  std::array<float, 16> m;
  glGetFloatv(which, m.data());
  return m;
}

}  // namespace toolkit_test
