// The closing scene: mesh 15, a nest of spiky shells, turns slowly about a wandering axis,
// sphere-mapped with "crysenvi.jpg" and added with no depth test. Its glow comes from a small
// render of the mesh plus a point at every vertex, lit by a spherical wave that runs out from
// the centre ever faster. "loppu.jpg" is added over the whole screen, eight caption lines appear
// between t = 0.25 and 1, and from t = 2 everything fades to black by t = 2.25. Passes: glow
// source (mesh and wave points) into the lower-left 128x128 corner, the mesh, the soft glow, the
// closing image and the captions. Stateless; viewport, blending, point and texture settings are
// left for render_frame's pop. With the drawing shortcuts (toolkit/shortcuts.h) the glow source
// gets only the points that can change its kept pixels, and the black frames at the end skip
// their drawing.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "scenes/on_screen_text.h"
#include "scenes/scenes.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/shortcuts.h"

namespace {

// The additive, sphere-mapped, undepth-tested state of both mesh passes.
void set_additive_sphere_map(bool cull) {
  glDisable(GL_LIGHTING);
  if (cull)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}

// Camera inside the mesh looking past its centre, then the slow turn (none about a zero axis).
void load_view(double t) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, -1.5, -1, -0.5, 0, 0, 1, 0);
  const float ax = static_cast<float>(std::sin(1.638 * t));
  const float ay = static_cast<float>(std::sin(2.123 * t));
  const float az = static_cast<float>(std::sin(1.279 * t));
  if (ax != 0 || ay != 0 || az != 0) glRotatef(static_cast<float>(90 * t), ax, ay, az);
}

// The wave's radius, 3 frac(((t - 0.33) 1.33)^6), the same for every point of a frame.
float wave_radius(double t) {
  return static_cast<float>(3 * std::fmod(std::pow((t - 0.33) * 1.33, 6), 1.0));
}

// Vertex i of mesh 15 at the display list's scale 0.02, where its point is drawn.
void wave_point_position(const MeshData& mesh, int i, float p[3]) {
  for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(0.02 * mesh.positions[3 * i + k]);
}

// The brightness of the point at p: lit within half a unit of the wave's sphere, brightest on
// it, scaled by the fade c.
float wave_point_brightness(const float p[3], float radius, float c) {
  const float d = static_cast<float>(
      std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]));
  double w = 1 - 2 * std::fabs(radius - d);
  if (w < 0) w = 0;
  return static_cast<float>(w * c);
}

// One point on every vertex of mesh 15, in the wave's light.
void draw_wave_points(double t, float c) {
  const float radius = wave_radius(t);
  const MeshData& mesh = mesh_data(15);
  glBegin(GL_POINTS);
  for (int i = 0; i < mesh.vertex_count; ++i) {
    float p[3];
    wave_point_position(mesh, i, p);
    const float lit = wave_point_brightness(p, radius, c);
    glColor4f(lit, lit, lit, 1);
    glVertex3f(p[0], p[1], p[2]);
  }
  glEnd();
}

// The same pixels with only the points that can change a pixel that is kept. Of the glow
// source only the 128x128 corner is kept (it is captured, then the whole buffer is cleared). A
// smooth point of size 4 touches only pixels whose centres lie within 2 pixels of its own in x
// and in y (measured on llvmpipe: at most 1.9992), and a point outside the near plane is not
// drawn at all. A point of colour 0 and alpha 1 blends dst * (1 - coverage) onto what is there,
// so it can change only pixels that are not black: one whose reach holds only black pixels
// (black after the mesh, untouched by any lit point before it) is left out too. The points
// that are drawn go in the same order, flushed in parts so that the rasterisers start on them
// while the rest are sent.
constexpr int corner_side = 128;
constexpr double point_reach = 3;  // pixels: the 2 measured and a margin for rounding
constexpr int points_per_flush = 2048;
constexpr int max_wave_points = 32768;

// A point that may reach the corner: its vertex, colour and the corner pixels it may touch.
struct CornerPoint {
  float p[3];
  float lit;
  std::int16_t x0, x1, y0, y1;  // inclusive pixel bounds, within 0..127
  bool placed;                  // false: not placeable from here, always drawn
};

// Working state of one point pass, rewritten every frame.
std::array<CornerPoint, max_wave_points> corner_points;
std::array<std::uint32_t, corner_side * corner_side> corner_pixels;  // RGBA after the mesh
std::array<std::array<std::uint64_t, 2>, corner_side> maybe_lit;     // bit per pixel: not black

// The bits of pixels x0..x1 (inclusive, within 0..127) in the two words of a row.
std::array<std::uint64_t, 2> row_bits(int x0, int x1) {
  std::array<std::uint64_t, 2> bits{};
  for (int k = 0; k < 2; ++k) {
    const int lo = std::max(x0, 64 * k), hi = std::min(x1, 64 * k + 63);
    if (lo <= hi) bits[k] = (~std::uint64_t{0} >> (63 - (hi - lo))) << (lo - 64 * k);
  }
  return bits;
}

// The first and last pixel i (0..127) whose centre i + 0.5 may lie within point_reach of a
// window coordinate `at` that reaches the corner (within -point_reach .. 128 + point_reach).
std::int16_t first_pixel(double at) {
  // floor by truncation, for arguments above -8
  return static_cast<std::int16_t>(std::max(0, static_cast<int>(at - point_reach - 0.5 + 8) - 8));
}
std::int16_t last_pixel(double at) {
  return static_cast<std::int16_t>(
      std::min(corner_side - 1, static_cast<int>(at + point_reach - 0.5 + 8) - 8));
}

// Lists, in array order, the points that may reach the corner under the current model-view and
// projection matrices; returns how many, and the colour of the array's last point in *last_lit.
int list_corner_points(const MeshData& mesh, float radius, float c, float* last_lit) {
  GLdouble modelview[16], projection[16], m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += projection[4 * k + row] * modelview[4 * col + k];
      m[4 * col + row] = sum;
    }
  const double half = corner_side / 2.0;
  // Window coordinates at which a point still reaches a pixel centre of the corner.
  const double lowest = 0.5 - point_reach, highest = corner_side - 0.5 + point_reach;
  int count = 0;
  for (int i = 0; i < mesh.vertex_count; ++i) {
    CornerPoint& point = corner_points[count];
    wave_point_position(mesh, i, point.p);
    const float* p = point.p;
    double clip[4];
    for (int row = 0; row < 4; ++row)
      clip[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    // Outside the near plane (z < -w), with a wide margin for the driver's rounding.
    if (clip[2] + clip[3] < -1e-3 * (std::fabs(clip[2]) + std::fabs(clip[3]))) continue;
    point.placed = clip[3] > 1e-6;
    if (point.placed) {
      const double to_window = half / clip[3];
      const double x = clip[0] * to_window + half, y = clip[1] * to_window + half;
      if (!(x >= lowest && x <= highest && y >= lowest && y <= highest)) continue;
      point.x0 = first_pixel(x);
      point.x1 = last_pixel(x);
      point.y0 = first_pixel(y);
      point.y1 = last_pixel(y);
    }
    point.lit = wave_point_brightness(p, radius, c);
    ++count;
  }
  float last[3];
  wave_point_position(mesh, mesh.vertex_count - 1, last);
  *last_lit = wave_point_brightness(last, radius, c);
  return count;
}

// Marks which corner pixels are not black now (after the glow source's mesh).
void read_corner_mask() {
  glReadPixels(0, 0, corner_side, corner_side, GL_RGBA, GL_UNSIGNED_BYTE, corner_pixels.data());
  for (int y = 0; y < corner_side; ++y)
    for (int k = 0; k < 2; ++k) {
      std::uint64_t bits = 0;
      for (int x = 0; x < 64; ++x) {
        // The colour bytes of an RGBA pixel, whatever the byte order of the word.
        const auto* rgba =
            reinterpret_cast<const unsigned char*>(&corner_pixels[y * corner_side + 64 * k + x]);
        if ((rgba[0] | rgba[1] | rgba[2]) != 0) bits |= std::uint64_t{1} << x;
      }
      maybe_lit[y][k] = bits;
    }
}

void draw_wave_points_reaching_corner(double t, float c) {
  const MeshData& mesh = mesh_data(15);
  if (mesh.vertex_count == 0 || mesh.vertex_count > max_wave_points) {
    draw_wave_points(t, c);
    return;
  }
  glFlush();  // the rasterisers draw the mesh while the points are listed
  float last_lit = 0;
  const int count = list_corner_points(mesh, wave_radius(t), c, &last_lit);
  read_corner_mask();
  int sent = 0;
  glBegin(GL_POINTS);
  for (int i = 0; i < count; ++i) {
    const CornerPoint& point = corner_points[i];
    const bool lit = point.lit > 0;
    bool needed = lit || !point.placed;
    if (point.placed) {
      const std::array<std::uint64_t, 2> bits = row_bits(point.x0, point.x1);
      for (int y = point.y0; y <= point.y1; ++y) {
        std::array<std::uint64_t, 2>& row = maybe_lit[y];
        if (lit) {
          row[0] |= bits[0];
          row[1] |= bits[1];
        } else if ((row[0] & bits[0]) != 0 || (row[1] & bits[1]) != 0) {
          needed = true;
          break;
        }
      }
    }
    if (!needed) continue;
    glColor4f(point.lit, point.lit, point.lit, 1);
    glVertex3f(point.p[0], point.p[1], point.p[2]);
    if (++sent % points_per_flush == 0) {
      glEnd();
      glFlush();
      glBegin(GL_POINTS);
    }
  }
  glEnd();
  glColor4f(last_lit, last_lit, last_lit, 1);  // the current colour the whole batch leaves
}

}  // namespace

void scene_wave_glow(float scene_time) {
  const double t = scene_time;
  float c = static_cast<float>(t < 2 ? 1 : 1 - 4 * (t - 2));
  if (c < 0) c = 0;
  // From t = 2.25 the fade c is 0: the meshes, the points, the glow and the image add or
  // blend exactly 0 onto black, so the frame is black. With the shortcuts such a frame keeps
  // every state call and skips the drawing; the capture still leaves its black atlas and the
  // glow its sampling settings (its quads scissored away), as the full frame does.
  const bool black = c == 0 && drawing_shortcuts();

  glClearDepth(1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Glow source: the mesh (culled) and the wave points in the same frame.
  glColor3f(c, c, c);
  set_additive_sphere_map(true);
  glViewport(0, 0, 128, 128);
  load_view(t);
  glBindTexture(GL_TEXTURE_2D, tex_crysenvi);
  if (!black) glCallList(15);

  glDisable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POINT_SMOOTH);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glPointSize(4);
  if (!drawing_shortcuts())
    draw_wave_points(t, c);
  else if (!black)
    draw_wave_points_reaching_corner(t, c);
  capture_glow_levels(128, 128);

  glClearDepth(1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(c, c, c);
  glViewport(0, 0, 640, 480);

  // The mesh, both faces, added.
  set_additive_sphere_map(false);
  load_view(t);
  glBindTexture(GL_TEXTURE_2D, tex_crysenvi);
  if (!black) glCallList(15);

  if (black) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
  }
  draw_glow_soft(0.5f);
  if (black) glDisable(GL_SCISSOR_TEST);

  // The closing image over the whole screen, upright.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, 1, 1, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glBindTexture(GL_TEXTURE_2D, tex_loppu);
  glColor3f(c, c, c);
  if (!black) draw_unit_quad();

  // Captions in the current colour c, appearing from their start and gone together at t = 1.
  for (const ClosingCaption& caption : closing_captions)
    if (caption.start <= t && t < 1)
      draw_text_line(static_cast<float>(t - caption.offset), caption.line, caption.x, caption.y);
}
