// Renders every compiled-in mesh and the point cloud into one PNG contact sheet.
// Each row shows one model three ways: sphere-mapped with a gradient environment, and lit
// from two other directions (normals reversed for the light, since the stored ones point
// inwards). Back faces are culled as in the culling scenes, so a wrong winding shows up as
// an inside-out model. Nested shells (mesh 15) are cut open in the last view.
//
// Usage: mesh_sheet <out.png> [model]
// With a model index (0-11 in table order, 12 for the cloud) only that model, larger.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/mesh_data.h"
#include "host/offscreen.h"
#include "png_write.h"

namespace {

int cell = 256;           // pixels per view
constexpr int views = 3;  // views per model
constexpr int models = mesh_count + 1;

struct View {
  float pitch, yaw;  // degrees
  bool sphere_map;
};
constexpr View view_table[views] = {{20, 30, true}, {-25, 150, false}, {75, 10, false}};

// Gradient environment with a bright horizon band and a faint grid, so that reflections
// show the curvature.
GLuint make_environment() {
  std::vector<unsigned char> img(256 * 256 * 3);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      double t = y / 255.0;
      double band = std::exp(-std::pow((t - 0.55) * 9, 2));
      bool grid = x % 32 == 0 || y % 32 == 0;
      double r = 0.15 + 0.75 * t + 0.6 * band, g = 0.25 + 0.3 * t + 0.5 * band,
             b = 0.8 - 0.6 * t + 0.3 * band;
      if (grid) r *= 0.6, g *= 0.6, b *= 0.6;
      unsigned char* p = &img[(y * 256 + x) * 3];
      p[0] = static_cast<unsigned char>(std::fmin(255.0, r * 255));
      p[1] = static_cast<unsigned char>(std::fmin(255.0, g * 255));
      p[2] = static_cast<unsigned char>(std::fmin(255.0, b * 255));
    }
  GLuint tex;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  return tex;
}

struct Model {
  std::vector<float> positions, normals, outward;
  std::vector<unsigned> indices;
  bool cull;
  bool nested;  // shells inside shells: the last view is cut open
};

Model from_mesh(const MeshData& m) {
  Model out;
  out.positions.assign(m.positions, m.positions + 3 * m.vertex_count);
  out.normals.assign(m.normals, m.normals + 3 * m.vertex_count);
  for (float n : out.normals) out.outward.push_back(-n);
  out.indices.assign(m.indices, m.indices + m.index_count);
  out.cull = m.list != 14;  // the open tube is drawn with both faces
  out.nested = m.list == 15;
  return out;
}

Model from_cloud() {
  Model out;
  for (int i = 0; i < cloud_point_count; i += 3) {
    const vec4 &a = cloud_points[i], &b = cloud_points[i + 1], &c = cloud_points[i + 2];
    // Face normal (c - a) x (b - a), normalised.
    double ux = c.x - a.x, uy = c.y - a.y, uz = c.z - a.z;
    double vx = b.x - a.x, vy = b.y - a.y, vz = b.z - a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    for (const vec4* p : {&a, &b, &c}) {
      out.positions.insert(out.positions.end(), {p->x, p->y, p->z});
      out.normals.insert(out.normals.end(), {float(nx / l), float(ny / l), float(nz / l)});
      out.outward.insert(out.outward.end(), {float(-nx / l), float(-ny / l), float(-nz / l)});
      out.indices.push_back(unsigned(out.indices.size()));
    }
  }
  out.cull = true;
  out.nested = false;
  return out;
}

void draw(const Model& m, const View& v, bool cut_open, GLuint environment) {
  glViewport(0, 0, cell, cell);
  glClearColor(0.08f, 0.08f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(40, 1, 10, 2000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -420);
  glRotatef(v.pitch, 1, 0, 0);
  glRotatef(v.yaw, 0, 1, 0);
  glEnable(GL_DEPTH_TEST);
  const GLdouble front_half[4] = {0, 0, -1, 0};  // keeps z <= 0
  glClipPlane(GL_CLIP_PLANE0, front_half);
  if (cut_open)
    glEnable(GL_CLIP_PLANE0);
  else
    glDisable(GL_CLIP_PLANE0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, cut_open ? GL_TRUE : GL_FALSE);
  if (m.cull && !cut_open)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m.positions.data());
  if (v.sphere_map) {
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, environment);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glNormalPointer(GL_FLOAT, 0, m.normals.data());
    glColor3f(1, 1, 1);
  } else {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glPushMatrix();
    glLoadIdentity();
    const GLfloat light[4] = {0.5f, 0.7f, 1.0f, 0};
    const GLfloat ambient[4] = {0.15f, 0.15f, 0.18f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glPopMatrix();
    glNormalPointer(GL_FLOAT, 0, m.outward.data());
    glColor3f(0.85f, 0.75f, 0.6f);
  }
  glDrawElements(GL_TRIANGLES, GLsizei(m.indices.size()), GL_UNSIGNED_INT, m.indices.data());
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: mesh_sheet <out.png> [model]\n");
    return 1;
  }
  const int only = argc == 3 ? std::atoi(argv[2]) : -1;
  if (only >= models) return 1;
  if (only >= 0) cell = 512;
  const int sheet_columns = only >= 0 ? 1 : 2;  // models side by side
  const int sheet_rows = only >= 0 ? 1 : (models + sheet_columns - 1) / sheet_columns;
  if (!offscreen_open(cell, cell)) return 1;
  GLuint environment = make_environment();
  const int width = sheet_columns * views * cell, height = sheet_rows * cell;
  std::vector<unsigned char> sheet(size_t(width) * height * 3, 20);
  std::vector<unsigned char> shot(cell * cell * 3);
  for (int slot = 0; slot < (only >= 0 ? 1 : models); ++slot) {
    const int k = only >= 0 ? only : slot;
    Model m = k < mesh_count ? from_mesh(mesh_table[k]) : from_cloud();
    for (int v = 0; v < views; ++v) {
      draw(m, view_table[v], m.nested && v == views - 1, environment);
      offscreen_read_rgb(shot.data());
      // Bottom-up rows; the sheet is written bottom-up too, so the first model lands on top.
      int x0 = ((slot % sheet_columns) * views + v) * cell;
      int y0 = (sheet_rows - 1 - slot / sheet_columns) * cell;
      for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell * 3; ++x)
          sheet[(size_t(y0 + y) * width) * 3 + x0 * 3 + x] = shot[(y * cell) * 3 + x];
    }
  }
  offscreen_close();
  return write_png(argv[1], width, height, sheet.data(), true) ? 0 : 1;
}
