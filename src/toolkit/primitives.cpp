// Positioned and oriented primitives: the unit solid cube and a flat triangle, placed under the
// caller's model-view matrix with the caller's colour, material, lighting and texturing. Each
// operation brackets itself in a matrix push and pop and changes no attribute.
//
// The oriented frame of a direction d has z = d / |d|, x = normalize(z x (0, 1, 0)) and
// y = x cross z. That basis is left-handed (determinant -1), so what it draws is mirrored and
// its faces' winding reversed in window space; the scenes are built around that look. A
// direction along y, or of length zero, has no frame: that one primitive is left out.
#include "toolkit/primitives.h"

#include <GL/gl.h>

#include <cmath>

#include "toolkit/shapes.h"
#include "toolkit/vecmath.h"

namespace {

// Column-major frame matrix of direction d with its origin at p; false when d has no frame.
bool oriented_frame(float dx, float dy, float dz, float px, float py, float pz, float m[16]) {
  vec4 z_axis = {dx, dy, dz, 0};
  vec_normalize(&z_axis);
  const vec4 up = {0, 1, 0, 0};
  vec4 x_axis = vec_cross(&z_axis, &up);
  vec_normalize(&x_axis);
  const vec4 y_axis = vec_cross(&x_axis, &z_axis);
  const vec4* columns[3] = {&x_axis, &y_axis, &z_axis};
  for (int i = 0; i < 3; ++i) {
    const vec4& v = *columns[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    if (v.x == 0 && v.y == 0 && v.z == 0) return false;
    m[4 * i + 0] = v.x;
    m[4 * i + 1] = v.y;
    m[4 * i + 2] = v.z;
    m[4 * i + 3] = 0;
  }
  m[12] = px;
  m[13] = py;
  m[14] = pz;
  m[15] = 1;
  return true;
}

// The flat triangle in the local y = 0 plane, pointing along +z.
void draw_flat_triangle() {
  glBegin(GL_POLYGON);
  glNormal3f(0, 1, 0);
  glVertex3f(-1, 0, -1);
  glNormal3f(0, 1, 0);
  glVertex3f(1, 0, -1);
  glNormal3f(0, 1, 0);
  glVertex3f(0, 0, 1);
  glEnd();
}

}  // namespace

void draw_box(float sx, float sy, float sz, float px, float py, float pz) {
  glPushMatrix();
  glTranslatef(px, py, pz);
  glScalef(sx, sy, sz);
  draw_solid_cube(1);
  glPopMatrix();
}

void draw_oriented_box(float sx, float sy, float sz, float dx, float dy, float dz, float px,
                       float py, float pz, float ox, float oy, float oz) {
  float frame[16];
  if (!oriented_frame(dx, dy, dz, px, py, pz, frame)) return;
  glPushMatrix();
  glMultMatrixf(frame);
  glTranslatef(ox, oy, oz);
  glScalef(sx, sy, sz);
  draw_solid_cube(1);
  glPopMatrix();
}

void draw_oriented_tri(float turns, float sx, float sy, float sz, float dx, float dy, float dz,
                       float px, float py, float pz, float ox, float oy, float oz) {
  float frame[16];
  if (!oriented_frame(dx, dy, dz, px, py, pz, frame)) return;
  glPushMatrix();
  glMultMatrixf(frame);
  glTranslatef(ox, oy, oz);
  glScalef(sx, sy, sz);
  glRotatef(float(360.0 * turns), 0, 0, 1);
  draw_flat_triangle();
  glPopMatrix();
}

void draw_box_ring(float stretch, float angle, float z) {
  // Arm length: 1 (a square ring) for stretch <= 0 up to 3 (a pinwheel) for stretch >= 1.
  float arm = 2 * stretch + 1;
  if (arm < 1) arm = 1;
  if (arm > 3) arm = 3;
  glPushMatrix();
  glRotatef(angle, 0, 0, 1);
  glTranslatef(0, 0, z);
  draw_box(1, 1, 1, 0.5f, 1.5f, 0);
  draw_box(1, arm, 1, -0.5f, 1.5f, 0);
  draw_box(1, 1, 1, -1.5f, 0.5f, 0);
  draw_box(arm, 1, 1, -1.5f, -0.5f, 0);
  draw_box(1, 1, 1, -0.5f, -1.5f, 0);
  draw_box(1, arm, 1, 0.5f, -1.5f, 0);
  draw_box(1, 1, 1, 1.5f, -0.5f, 0);
  draw_box(arm, 1, 1, 1.5f, 0.5f, 0);
  glPopMatrix();
}
