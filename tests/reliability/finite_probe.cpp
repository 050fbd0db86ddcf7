// Draws into a headless context through the entry points gl_finite_check watches, to show that
// the check sees what reaches OpenGL:  finite_probe clean | faults
// "clean" hands over only finite values; "faults" slips one non-finite value into a vertex,
// a rotation, a matrix product (which also leaves the model-view matrix non-finite before the
// next draw) and a vertex array drawn with glDrawElements.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/offscreen.h"

int main(int argc, char** argv) {
  if (argc != 2 || (strcmp(argv[1], "clean") != 0 && strcmp(argv[1], "faults") != 0)) {
    fprintf(stderr, "usage: finite_probe clean | faults\n");
    return 2;
  }
  if (!offscreen_open()) return 77;
  const bool faults = strcmp(argv[1], "faults") == 0;
  const float bad = faults ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
  const float infinite = faults ? std::numeric_limits<float>::infinity() : 30.0f;

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(infinite, 0, 0, 1);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 1, 1);
  glVertex3f(0, 0, 0);
  glVertex3f(bad, 0, 0);
  glVertex3f(0, 1, 0);
  glEnd();

  glLoadIdentity();
  GLfloat m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m[12] = bad;
  glMultMatrixf(m);
  const GLfloat positions[] = {0, 0, 0, 1, 0, 0, 0, 1, bad};
  const GLfloat normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const GLuint indices[] = {0, 1, 2};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glNormalPointer(GL_FLOAT, 0, normals);
  glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, indices);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glFinish();
  return glGetError() == GL_NO_ERROR ? 0 : 1;
}
