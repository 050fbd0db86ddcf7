// Texture warp grid: three full-screen effects that draw the window as 40 x 20 textured cells
// whose corners take their texture coordinates from one shared 21 x 41 grid.
//
// - draw_warp_depth: "3dstylee.jpg", opaque, first opened from its centre texel (scene time
//   below 0.125), then pushed around by the depth of a 41 x 21 picture the caller rendered at
//   the window's origin; the grid eases a tenth of the way to its target per frame, and its
//   top row and right column keep what an earlier fill left.
// - draw_warp_stretch: a texture added through a radial stretch and a scrolling texture matrix.
// - draw_warp_wobble: an opaque texture whose coordinates wobble with sines and scroll.
//
// Left behind (matrices are not attributes): depth warp - viewport (0, 0, 640, 480), projection
// gluOrtho2D(0, 1, 0, 1), texture and model-view identity; stretch - its texture bound, texture
// matrix translate (0.25 t - 1, -0.5) then scale (50, 150), projection gluOrtho2D(0, 1, 1, 0),
// model-view identity, colour white; wobble - the caller's current matrix stack restored,
// projection gluOrtho2D(0, 1, 1, 0), texture matrix identity.
#include "toolkit/warp.h"

#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "toolkit/gl_state.h"

// Written by every fill; the depth phase also reads it, so it carries over between frames.
float warp_grid[warp_grid_rows * warp_grid_columns][2];

namespace {

constexpr int grid_rows = warp_grid_rows;
constexpr int grid_columns = warp_grid_columns;

float* grid_point(int r, int c) {
  return warp_grid[r * grid_columns + c];
}

void put_grid_point(int r, int c, double u, double v) {
  float* point = grid_point(r, c);
  point[0] = float(u);
  point[1] = float(v);
}

// One corner of a cell: the grid point's texture coordinate at its place in the unit square.
void emit_grid_vertex(int r, int c) {
  const float* point = grid_point(r, c);
  glTexCoord2f(point[0], point[1]);
  glVertex2f(float(0.025 * c), float(0.05 * r));
}

// 20 x 40 cells, each its own polygon.
void draw_cells() {
  for (int r = 0; r < grid_rows - 1; ++r)
    for (int c = 0; c < grid_columns - 1; ++c) {
      glBegin(GL_POLYGON);
      emit_grid_vertex(r, c);
      emit_grid_vertex(r, c + 1);
      emit_grid_vertex(r + 1, c + 1);
      emit_grid_vertex(r + 1, c);
      glEnd();
    }
}

// Zoom-in phase: every point starts at the texture's centre (t = 0) and the grid opens to the
// whole texture, upright with row 0 at the bottom, as t reaches 0.125.
void fill_zoom_in(float t) {
  const float s = float((8.0 * t) * (8.0 * t));
  for (int r = 0; r < grid_rows; ++r)
    for (int c = 0; c < grid_columns; ++c)
      put_grid_point(r, c, 0.5 + 0.025 * (c - 20) * s, 0.5 - 0.05 * (r - 10) * s);
}

// Depth phase: the relaxed depth of the 41 x 21 pixels at the window's origin bends the plain
// mapping by its forward differences, with a gain that falls as the picture fills up or nears.
void fill_from_depth() {
  // Row 0 is the bottom row of pixels. Preset to the far plane so a failed read is an empty
  // picture rather than garbage.
  float depth[grid_rows][grid_columns];
  for (auto& row : depth)
    for (float& d : row) d = 1.0f;
  glReadPixels(0, 0, grid_columns, grid_rows, GL_DEPTH_COMPONENT, GL_FLOAT, depth);

  // Eight in-place smoothing passes over the inner samples; updated samples feed the next ones.
  for (int pass = 0; pass < 8; ++pass)
    for (int r = 1; r < grid_rows - 1; ++r)
      for (int c = 1; c < grid_columns - 1; ++c)
        depth[r][c] = float(0.2 * (double(depth[r][c + 1]) + depth[r][c] + depth[r][c - 1] +
                                   depth[r + 1][c] + depth[r - 1][c]));

  float nearness = 0;
  for (int r = 1; r < grid_rows - 1; ++r)
    for (int c = 1; c < grid_columns - 1; ++c) nearness = float(nearness + (1.0 - depth[r][c]));
  const float gain = float(200 / (nearness + 0.2));

  // Ease toward the target; row 20 and column 40 are left as they are.
  for (int r = 0; r < grid_rows - 1; ++r)
    for (int c = 0; c < grid_columns - 1; ++c) {
      const float* point = grid_point(r, c);
      const double target_u = 0.025 * c - gain * (double(depth[r][c]) - depth[r][c + 1]);
      const double target_v = 1 - 0.05 * r + gain * (double(depth[r][c]) - depth[r + 1][c]);
      put_grid_point(r, c, 0.9 * point[0] + 0.1 * target_u, 0.9 * point[1] + 0.1 * target_v);
    }
}

}  // namespace

void warp_stretch(float a, float b) {
  // Offsets from the grid centre (column 20, row 10) scaled by the distance from the shrink
  // point (column 20 - 9.75 a, row 10 - 4 b): strongly magnified around that point.
  for (int r = 0; r < grid_rows; ++r)
    for (int c = 0; c < grid_columns; ++c) {
      const float dx = float(9.75 * a + (c - 20));
      const float dy = float(4.0 * b + (r - 10));
      const float s = float(0.00001 * std::sqrt(double(dx) * dx + double(dy) * dy));
      put_grid_point(r, c, (c - 20) * double(s), (r - 10) * double(s));
    }
}

void warp_wobble(float p) {
  // A quarter of the texture across the screen, each coordinate moved by at most 0.04, v
  // scrolling by -0.5 per unit of p. Phase factors are 1.7, 3.6, 4.2 and 1.8 times pi.
  for (int r = 0; r < grid_rows; ++r)
    for (int c = 0; c < grid_columns; ++c) {
      const double u = 0.0125 * c + 0.02 * (std::sin(5.340707511102648 * p + 0.33 * r) -
                                            std::sin(11.309733552923255 * p - std::cos(0.4 * c)));
      const double v = 0.025 * r - 0.5 * p +
                       0.02 * (std::sin(0.5 * c - 13.194689145077131 * p) +
                               std::sin(5.654866776461628 * p + std::sin(0.3 * r)));
      put_grid_point(r, c, u, v);
    }
}

void draw_warp_depth(float t) {
  if (t < warp_depth_opened)
    fill_zoom_in(t);
  else
    fill_from_depth();
  set_window_viewport();
  glPushAttrib(all_attrib_bits);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, 1, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, tex_3dstylee);
  draw_cells();
  glPopAttrib();
}

void draw_warp_stretch(float t, float a, float b, float brightness, GLuint texture) {
  warp_stretch(a, b);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPushAttrib(all_attrib_bits);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  load_screen_projection();
  // The texture reaches (50 u + 0.25 t - 1, 150 v - 0.5): scrolls a quarter per unit of t.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(float(0.25 * t - 1), -0.5f, 0);
  glScalef(50, 150, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(brightness, brightness, brightness);
  draw_cells();
  glPopAttrib();
  glColor3f(1, 1, 1);
}

void draw_warp_wobble(float p, GLuint texture, float brightness) {
  glPushMatrix();
  glPushAttrib(all_attrib_bits);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  warp_wobble(p);
  glBindTexture(GL_TEXTURE_2D, texture);
  load_screen_projection();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float grey = float(0.75 * brightness);
  glColor3f(grey, grey, grey);
  draw_cells();
  glPopAttrib();
  glPopMatrix();
}
