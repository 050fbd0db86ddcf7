// Glow tumble: the eye sits inside mesh 4, which spins fast about a wandering axis, sphere-mapped
// with "red3envi.jpg" and added onto the picture with no depth test. For its first two units
// the scene is drawn in the same frame right after the greetings and fades in over their
// picture (only the depth buffer is cleared). At t = 2 it cuts to a cleared screen, renders a
// small 128x128 copy of itself as a glow source, adds the soft glow over the full-size pass
// and marks the cut with one flash. Everything is bracketed by an attribute push and pop, so
// the state the greetings left stays for the dispatcher's final pop; the matrices stay as the
// last drawing loaded them (the cage's before t = 2, the glow's or the flash's after).
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"

namespace {

constexpr int cage_mesh = 4;
constexpr float own_frame_from = 2;  // before, the greetings draw first in the same frame

void enable_sphere_map() {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

// Matrices of every drawing of the cage: wide lens, eye one unit out (inside the mesh), turning
// half a turn per unit about an axis that wanders with t. At t = 0 the axis is zero and the
// rotation is skipped, leaving the plain look-at.
void load_tumble_view(float t) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(100, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
  const float ax = static_cast<float>(std::sin(1.282 * t));
  const float ay = static_cast<float>(std::sin(2.189 * t));
  const float az = static_cast<float>(std::sin(1.492 * t));
  if (ax != 0 || ay != 0 || az != 0) glRotatef(static_cast<float>((t + 10.0) * 180.0), ax, ay, az);
}

void draw_cage(float t) {
  load_tumble_view(t);
  glBindTexture(GL_TEXTURE_2D, tex_red3envi);
  glCallList(cage_mesh);
}

// What the scene leaves for later frames (scenes/lasting.h): before t = 2 it fades in over the
// picture it finds; from t = 2 the glow's.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::previous_picture, .when = times_below(own_frame_from)},
    {.what = Lasting::texture_image,
     .when = times_from(own_frame_from),
     .texture = &capture_texture},
    {.what = Lasting::texture_parameters,
     .when = times_from(own_frame_from),
     .texture = &capture_texture},
};

}  // namespace

const SceneLasting glow_tumble_lasting = lasting_effects;

void scene_glow_tumble(float scene_time) {
  const float t = scene_time;
  const bool own_frame = t >= own_frame_from;

  glPushAttrib(all_attrib_bits);

  if (own_frame) {
    clear_to_black();
    glColor3f(1, 1, 1);
  } else {
    // Keep the greetings' picture of this frame and fade in over it.
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    const float level = t / 2;
    glColor3f(level, level, level);
  }

  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
  enable_sphere_map();

  if (own_frame) {
    // Glow source in the lower-left corner, cleared away before the visible pass.
    set_glow_source_viewport();
    draw_cage(t);
    capture_glow_levels(glow_corner, glow_corner);
    start_full_picture(1);
  }

  enable_sphere_map();
  draw_cage(t);

  if (own_frame) {
    draw_glow_soft(0.33f);
    if (t < 2.25) draw_flash(t, 4, 0.5f);
  }

  glPopAttrib();
}
