// Solid cube and icosahedron with the classic GLUT geometry, drawn in immediate mode (one
// glBegin/glEnd per shape) with one unit normal per face. Both are wound counter-clockwise seen
// from outside.
#include "toolkit/shapes.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Cube faces in GLUT's order (+x, +y, +z, -x, -y, -z): the outward normal, then the corners
// as signs of x, y, z, counter-clockwise seen from outside.
struct cube_face {
  signed char normal[3];
  signed char corners[4][3];
};
constexpr cube_face cube_faces[6] = {
    {{1, 0, 0}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},
    {{0, 1, 0}, {{1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}}},
    {{0, 0, 1}, {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},
    {{-1, 0, 0}, {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}},
    {{0, -1, 0}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}}},
    {{0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
};

// Icosahedron of circumradius 1 with two vertices on the x axis: vertex 0 at +x, vertices 1..5
// a ring at x = 1/sqrt(5) (radius 2/sqrt(5) in the y-z plane, 72 degrees apart starting at +y
// and turning towards +z), vertices 6..10 the opposite ring at x = -1/sqrt(5), turned by
// 36 degrees (vertex 6 at -y, then each 72 degrees back towards +y), vertex 11 at -x.
struct icosahedron {
  double vertex[12][3];
  double normal[20][3];
};

// Faces as vertex indices, counter-clockwise seen from outside: the cap around +x, the band
// between the rings, the cap around -x.
constexpr int icosahedron_faces[20][3] = {
    {0, 1, 2},   {0, 2, 3},  {0, 3, 4},  {0, 4, 5},  {0, 5, 1},   //
    {1, 8, 2},   {2, 7, 3},  {3, 6, 4},  {4, 10, 5}, {5, 9, 1},   //
    {1, 9, 8},   {2, 8, 7},  {3, 7, 6},  {4, 6, 10}, {5, 10, 9},  //
    {11, 9, 10}, {11, 8, 9}, {11, 7, 8}, {11, 6, 7}, {11, 10, 6}};

icosahedron make_icosahedron() {
  icosahedron shape{};
  const double pi = 3.141592653589793;
  const double ring_x = 1 / std::sqrt(5.0);
  const double ring_radius = 2 / std::sqrt(5.0);
  shape.vertex[0][0] = 1;
  shape.vertex[11][0] = -1;
  for (int k = 0; k < 5; ++k) {
    const double upper = 2 * pi / 5 * k;
    shape.vertex[1 + k][0] = ring_x;
    shape.vertex[1 + k][1] = ring_radius * std::cos(upper);
    shape.vertex[1 + k][2] = ring_radius * std::sin(upper);
    const double lower = pi - 2 * pi / 5 * k;
    shape.vertex[6 + k][0] = -ring_x;
    shape.vertex[6 + k][1] = ring_radius * std::cos(lower);
    shape.vertex[6 + k][2] = ring_radius * std::sin(lower);
  }
  for (int f = 0; f < 20; ++f) {
    const double* a = shape.vertex[icosahedron_faces[f][0]];
    const double* b = shape.vertex[icosahedron_faces[f][1]];
    const double* c = shape.vertex[icosahedron_faces[f][2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i) shape.normal[f][i] = n[i] / length;
  }
  return shape;
}

// Built on first use (a few hundred flops), then only read.
const icosahedron& icosahedron_shape() {
  static const icosahedron shape = make_icosahedron();
  return shape;
}

}  // namespace

void draw_solid_cube(double size) {
  const double half = size / 2;
  glBegin(GL_QUADS);
  for (const cube_face& face : cube_faces) {
    glNormal3d(face.normal[0], face.normal[1], face.normal[2]);
    for (const auto& corner : face.corners)
      glVertex3d(corner[0] * half, corner[1] * half, corner[2] * half);
  }
  glEnd();
}

void draw_solid_icosahedron() {
  const icosahedron& shape = icosahedron_shape();
  glBegin(GL_TRIANGLES);
  for (int f = 0; f < 20; ++f) {
    glNormal3dv(shape.normal[f]);
    for (int corner : icosahedron_faces[f]) glVertex3dv(shape.vertex[corner]);
  }
  glEnd();
}
