// Icosahedron mirror: the camera circles near the origin inside a large sphere-mapped
// icosahedron ("red4envi.jpg"); at the centre mesh 14 is sphere-mapped with a live copy of the
// middle of the screen, so it mirrors the icosahedron around it. Both turn in staggered jerks,
// 60 degrees every half unit. Two passes per frame: a 128x128 glow source (mesh 14 there still
// shows the previous frame's copy), then the full picture, with the blocky glow, a flash every
// eighth of a unit and a faint style tile laid over it. The field of view closes from 110 to 1
// degree over the last quarter unit. Leaves plasma_texture holding this frame's screen copy.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/shapes.h"
#include "toolkit/vecmath.h"

namespace {

// Everything the frame needs that depends only on t.
struct MirrorView {
  float turn_a;    // A': mesh 14's turn, whole at every half unit
  float turn_b;    // B': the icosahedron's turn
  float fov;       // vertical field of view, degrees
  vec4 eye;        // on a sphere of radius 1 to 1.2 around the origin
  vec4 centre;     // look-at point, within 0.87 of the origin
  float tex_spin;  // sphere-map rotation, degrees
};

// The two staggered turn values inside one half unit, g = 8 f in [0, 8): A moves over [0, 2)
// and [5, 6), B over [2, 5) and [6, 8); each climbs from 0 to 1.
void staggered_turns(float g, float* a, float* b) {
  if (g < 2) {
    *a = g / 4;
    *b = 0;
  } else if (g < 5) {
    *a = 0.5f;
    *b = (g - 2) / 6;
  } else if (g < 6) {
    *a = 0.5f + (g - 5) / 2;
    *b = 0.5f;
  } else {
    *a = 1;
    *b = 0.5f + (g - 6) / 4;
  }
}

MirrorView mirror_view(float t) {
  MirrorView view;
  const float f = static_cast<float>(2 * std::fmod(t, 0.5));
  const float g = 8 * f;
  const int n = static_cast<int>(2 * t);
  float a, b;
  staggered_turns(g, &a, &b);
  view.turn_a = static_cast<float>(n) + a;
  view.turn_b = static_cast<float>(n) + b;

  const float zoom = t < 1.75f ? 0.0f : static_cast<float>(109 * std::pow(4 * (t - 1.75), 4));
  view.fov = 110 - zoom;
  const float radius =
      t < 1.75f ? static_cast<float>(1 + 0.2 * std::fmod(8.0 * t + 0.5, 1.0)) : 1.0f;

  vec4 dir = {static_cast<float>(std::sin(1.692 * t)), static_cast<float>(std::sin(2.192 * t)),
              static_cast<float>(std::sin(1.929 * t)), 0};
  vec_normalize(&dir);
  if (dir.x == 0 && dir.y == 0 && dir.z == 0) {
    // At t = 0 the direction is the zero vector (and stays zero when normalised); take the
    // direction the eye leaves along, so the first frame matches the ones right after it and
    // the eye never coincides with the centre.
    dir = {1.692f, 2.192f, 1.929f, 0};
    vec_normalize(&dir);
  }
  view.eye = {dir.x * radius, dir.y * radius, dir.z * radius, 0};
  view.centre = {static_cast<float>(0.5 * std::sin(2.982 * t)),
                 static_cast<float>(0.5 * std::sin(1.872 * t)),
                 static_cast<float>(0.5 * std::sin(2.392 * t)), 0};
  view.tex_spin = 180 * t;
  return view;
}

// Sphere-map coordinates doubled and spinning; the perspective and the circling camera.
void load_view(const MirrorView& view) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(2, 2, 2);
  glRotatef(view.tex_spin, 0, 0, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(view.fov, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(view.eye.x, view.eye.y, view.eye.z, view.centre.x, view.centre.y, view.centre.z, 0, 1,
            0);
}

// 60 degrees per whole turn value about an axis that wanders with it (never zero: its z
// component is at most -0.5).
void turn(float value) {
  glRotatef(60 * value, tri_wave(value + 0.5f) - 0.5f, tri_wave(2 * value) - 0.5f,
            tri_wave(-value) - 0.5f);
}

// The icosahedron, radius 10 around the eye.
void draw_shell(const MirrorView& view) {
  glPushMatrix();
  glScalef(10, 10, 10);
  turn(view.turn_b);
  glBindTexture(GL_TEXTURE_2D, tex_red4envi);
  draw_solid_icosahedron();
  glPopMatrix();
}

// What the scene leaves for later frames (scenes/lasting.h): the glow's, the screen copy in
// plasma_texture and the style tile's filters.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::texture_image, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_image, .when = every_frame, .texture = &plasma_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &tex_3dstylee},
};

}  // namespace

const SceneLasting icosahedron_mirror_lasting = lasting_effects;

void scene_icosahedron_mirror(float scene_time) {
  const float t = scene_time;
  const MirrorView view = mirror_view(t);

  clear_to_black();
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);

  // Glow source: the same picture at 128x128, mesh 14 mapped with last frame's copy.
  set_glow_source_viewport();
  load_view(view);
  draw_shell(view);
  glBindTexture(GL_TEXTURE_2D, plasma_texture);
  turn(view.turn_a);
  glCallList(14);
  capture_glow_levels(glow_corner, glow_corner);

  // Visible pass.
  set_window_viewport();
  clear_to_black();
  glColor3f(1, 1, 1);
  load_view(view);
  draw_shell(view);
  // The middle 256x256 of the screen, the icosahedron alone, becomes mesh 14's mirror image.
  glBindTexture(GL_TEXTURE_2D, plasma_texture);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 192, 112, 256, 256, 0);
  turn(view.turn_a);
  glCallList(14);

  draw_glow_blocky(1.0f);
  draw_flash(t + 0.0625f, 8, 0.4f);
  draw_style_tile(t, 0.15f);
}
