// Three stacks of seven large textured planes, one across each axis, form a lattice of glowing
// sheets fading into black linear fog, with mesh 9 tumbling in the middle, sphere-mapped with
// "inf3envi.jpg". In the lead-in (t < 0) the camera flies in along z while the set turns and
// everything fades up from black, the mesh added and fogged. From t = 0 the camera cuts to a new
// viewpoint near the mesh every eighth of a unit, the mesh is drawn opaque with a soft glow made
// from its silhouette rendered into the lower-left 128x128 corner, and "lumavihr.jpg" sits in the
// lower left of the screen; in the last quarter unit the camera swings up, mesh and image fade and
// the image smears sideways. Passes: silhouette and glow capture (t >= 0), planes, glow, mesh,
// corner image, flash. Stateless; fog stays enabled after a lead-in frame until render_frame's pop.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/vecmath.h"

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double orbit_from =
    0;  // the end of the lead-in: the orbit, the glow and the corner image

// The orbiting camera of t >= 0: eye at distance s from the origin in a direction that jumps
// every eighth of a unit, looking at a point near the origin that shoots up z from t = 1.75.
struct OrbitCamera {
  vec4 eye;
  vec4 centre;
};

OrbitCamera orbit_camera(double t) {
  const int r = static_cast<int>(8 * t + 0.5);
  const double k = 7.0 * r;
  const float s = static_cast<float>(0.75 + 0.25 * std::sin(two_pi * t));
  vec4 eye = {static_cast<float>(std::sin(k + 4.342 * t)),
              static_cast<float>(std::sin(k + 6.192 * t)),
              static_cast<float>(std::sin(k + 4.929 * t)), 0};
  vec_normalize(&eye);
  eye.x *= s;
  eye.y *= s;
  eye.z *= s;
  vec4 centre = {static_cast<float>(0.25 * std::sin(2.73 * t)),
                 static_cast<float>(0.25 * std::sin(4.662 * t)),
                 static_cast<float>(0.25 * std::sin(3.678 * t)), 0};
  if (t >= 1.75) centre.z = static_cast<float>(centre.z + std::pow(8 * (t - 1.75), 4));
  return {eye, centre};
}

// Loads the model-view camera: the orbit from t = 0, before it the fly-in along z followed by
// a turn of `lead_in_angle` degrees about (1, 1, 1).
void load_camera(double t, const OrbitCamera& orbit, double lead_in_angle) {
  set_identity(GL_MODELVIEW);
  if (t >= 0) {
    gluLookAt(orbit.eye.x, orbit.eye.y, orbit.eye.z, orbit.centre.x, orbit.centre.y, orbit.centre.z,
              0, 1, 0);
  } else {
    gluLookAt(0, 0, static_cast<float>(std::pow(-6 * t, 3) + 0.75), 0, 0, 0, 0, 1, 0);
    glRotatef(static_cast<float>(lead_in_angle), 1, 1, 1);
  }
}

// The tumble of mesh 9, about an axis that is zero at t = 0 (no rotation then).
void rotate_mesh(double t) {
  const float ax = static_cast<float>(std::sin(3.592 * t));
  const float ay = static_cast<float>(std::sin(1.952 * t));
  const float az = static_cast<float>(std::sin(3.211 * t));
  if (ax != 0 || ay != 0 || az != 0) glRotatef(static_cast<float>(360 * t), ax, ay, az);
}

void perspective() {
  set_identity(GL_PROJECTION);
  gluPerspective(90, 1.2, 0.01, 25);
}

enum class Axis { z, y, x };

// Seven planes 10 units square across `axis` at p = -1.75 .. 1.25, each texture turned a
// further quarter turn and repeated five times.
void draw_plane_stack(GLuint texture, Axis axis) {
  glBindTexture(GL_TEXTURE_2D, texture);
  for (int i = 0; i < 7; ++i) {
    const float p = static_cast<float>((i - 3.5) * 0.5);
    set_identity(GL_TEXTURE);
    glRotatef(static_cast<float>(90 * i), 0, 0, 1);
    glScalef(5, 5, 5);
    glMatrixMode(GL_MODELVIEW);
    const float corners[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_POLYGON);
    for (int c = 0; c < 4; ++c) {
      glTexCoord2f(tex[c][0], tex[c][1]);
      const float a = corners[c][0];
      const float b = corners[c][1];
      if (axis == Axis::z) glVertex3f(a, b, p);
      if (axis == Axis::y) glVertex3f(a, p, b);
      if (axis == Axis::x) glVertex3f(p, a, b);
    }
    glEnd();
  }
}

// What the scene leaves for later frames (scenes/lasting.h): the glow's, after the lead-in.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::texture_image, .when = times_from(orbit_from), .texture = &capture_texture},
    {.what = Lasting::texture_parameters,
     .when = times_from(orbit_from),
     .texture = &capture_texture},
};

}  // namespace

const SceneLasting fog_lattice_lasting = lasting_effects;

void scene_fog_lattice(float scene_time) {
  const double t = scene_time;
  const OrbitCamera orbit = orbit_camera(t);

  clear_to_black();

  // Glow source: the white silhouette of the mesh in the lower-left corner.
  if (t >= orbit_from) {
    set_glow_source_viewport();
    glEnable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    glDisable(GL_BLEND);
    perspective();
    load_camera(t, orbit, 0);
    glScalef(5, 5, 5);
    glScalef(0.05f, 0.05f, 0.05f);
    rotate_mesh(t);
    glCallList(9);
    capture_glow_levels(glow_corner, glow_corner);
    clear_to_black();
    set_window_viewport();
    glColor3f(1, 1, 1);
  }

  // Black linear fog from 0.5 to 25 (the density has no effect in linear mode).
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_DENSITY, 0.25f);
  const GLfloat fog_colour[4] = {0, 0, 0, 0};
  glFogfv(GL_FOG_COLOR, fog_colour);
  glFogf(GL_FOG_START, 0.5f);
  glFogf(GL_FOG_END, 25);
  glHint(GL_FOG_HINT, GL_NICEST);

  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_NORMALIZE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  set_identity(GL_TEXTURE);
  perspective();
  load_camera(t, orbit, 180 * t);

  const float plane_level = static_cast<float>(t < 0 ? t + 0.5 : t < 1.5 ? 0.5 : 0.5 - (t - 1.5));
  glColor3f(plane_level, plane_level, plane_level);
  glScalef(5, 5, 5);
  draw_plane_stack(tex_blueenvi, Axis::z);
  draw_plane_stack(tex_inf3envi, Axis::y);
  draw_plane_stack(tex_interfer, Axis::x);

  if (t >= orbit_from) {
    draw_glow_soft(0.3f);
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_FOG);
  } else {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  }

  // The mesh: opaque and depth-tested from t = 0, added and fogged during the lead-in.
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glBindTexture(GL_TEXTURE_2D, tex_inf3envi);
  const float mesh_level = static_cast<float>(t >= 0 ? 1 : 1 - std::fabs(2 * t));
  glColor3f(mesh_level, mesh_level, mesh_level);
  set_identity(GL_TEXTURE);
  perspective();
  load_camera(t, orbit, 720 * t);
  glScalef(0.05f, 0.05f, 0.05f);
  glScalef(5, 5, 5);
  rotate_mesh(t);
  glCallList(9);

  // Corner image, 255x255 pixels in the lower left, smeared sideways off screen after 1.75.
  const float corner_level = static_cast<float>(t < 0       ? 2 * (t + 0.5)
                                                : t <= 1.75 ? 1
                                                            : 1 - 4 * (t - 1.75));
  glColor3f(corner_level, corner_level, corner_level);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  load_screen_matrices();
  const float b = t > 1.75 ? static_cast<float>(4 * std::pow(8 * (t - 1.75), 8)) : 0.0f;
  glBindTexture(GL_TEXTURE_2D, tex_lumavihr);
  glBegin(GL_POLYGON);
  glTexCoord2f(0, 1);
  glVertex2f(-b, 1);
  glTexCoord2f(1, 1);
  glVertex2f(0.3984375f + b, 1);
  glTexCoord2f(1, 0);
  glVertex2f(0.3984375f + b, 0.46875f);
  glTexCoord2f(0, 0);
  glVertex2f(-b, 0.46875f);
  glEnd();

  draw_flash(static_cast<float>(t + 0.0625), 8, 0.4f);
}
