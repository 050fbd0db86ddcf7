#include "host/startup.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "assets/generators.h"
#include "assets/meshes.h"
#include "assets/textures.h"

void set_default_projection(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void build_assets() {
  build_meshes();
  build_tables(11.4f);
  load_textures();
}
