// The closing scene: mesh 15, a nest of spiky shells, turns slowly about a wandering axis,
// sphere-mapped with "crysenvi.jpg" and added with no depth test. Its glow comes from a small
// render of the mesh plus a point at every vertex, lit by a spherical wave that runs out from
// the centre ever faster. "loppu.jpg" is added over the whole screen, eight caption lines appear
// between t = 0.25 and 1, and from t = 2 everything fades to black by t = 2.25. Passes: glow
// source (mesh and wave points) into the lower-left 128x128 corner, the mesh, the soft glow, the
// closing image and the captions. Stateless; viewport, blending, point and texture settings are
// left for render_frame's pop. With the drawing shortcuts (toolkit/shortcuts.h) the glow source
// gets only the points that can change its kept pixels (toolkit/point_cull.h), and the black
// frames at the end skip their drawing.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "scenes/on_screen_text.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/point_cull.h"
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

constexpr double near_plane = 0.1;  // eye distances of the view's clipping planes
constexpr double far_plane = 100;

// Camera inside the mesh looking past its centre, then the slow turn (none about a zero axis).
void load_view(double t) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1.2, near_plane, far_plane);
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

// The wave's light for the culled points: the frame's radius and fade.
struct WaveLight {
  float radius, c;
};

float wave_light_at(const float position[3], const void* light) {
  const WaveLight& wave = *static_cast<const WaveLight*>(light);
  return wave_point_brightness(position, wave.radius, wave.c);
}

// The points with the culling (toolkit/point_cull.h), or every point where it cannot take them.
void draw_wave_points_culled(double t, float c) {
  const WaveLight light = {wave_radius(t), c};
  if (!draw_points_culled(mesh_data(15), {near_plane, far_plane}, wave_light_at, &light))
    draw_wave_points(t, c);
}

// What the scene leaves for later frames (scenes/lasting.h): the glow's (also on its black
// frames).
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::texture_image, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &capture_texture},
};

}  // namespace

const SceneLasting wave_glow_lasting = lasting_effects;

void scene_wave_glow(float scene_time) {
  const double t = scene_time;
  float c = static_cast<float>(t < 2 ? 1 : 1 - 4 * (t - 2));
  if (c < 0) c = 0;
  // From t = 2.25 the fade c is 0: the meshes, the points, the glow and the image add or
  // blend exactly 0 onto black, so the frame is black. With the shortcuts such a frame keeps
  // every state call and skips the drawing; the capture still leaves its black atlas and the
  // glow its sampling settings (its quads scissored away), as the full frame does.
  const bool black = c == 0 && drawing_shortcuts();

  clear_to_black();

  // Glow source: the mesh (culled) and the wave points in the same frame.
  glColor3f(c, c, c);
  set_additive_sphere_map(true);
  set_glow_source_viewport();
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
    draw_wave_points_culled(t, c);
  capture_glow_levels(glow_corner, glow_corner);

  start_full_picture(c);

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
  load_screen_matrices();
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
