// Mesh 4 tumbles in front of the camera as a pair (a plain white copy at 0.8 and a copy turned 12
// degrees, sphere-mapped with "red6envi.jpg"), inside mesh 6 scaled by 10 around the camera as a
// "watenvi.jpg" backdrop. Every eighth of a unit the camera's aim, the tumbling axis, the flash
// and the text tile jump together while the spin runs on smoothly. Passes: the mesh pair into
// the lower-left 128x128 corner, zoom-blurred into the glow atlas with a vertical drift that
// follows the aim; then backdrop, mesh pair, soft glow, flash and text tile. The whole scene sits
// in its own attribute push; it leaves only matrices and "text1.jpg" on NEAREST filtering.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"

namespace {

// The values of one frame, all jumping with the eighth-unit shot except the spin.
struct ZoomFrame {
  float aim;                     // height of the point the camera looks at
  float spin;                    // degrees about the axis: two turns over the scene
  float axis_x, axis_y, axis_z;  // tumbling axis, not normalised
};

ZoomFrame zoom_frame(double t) {
  const int shot = static_cast<int>(8 * t + 0.5);
  const double c = 7.0 * shot;
  return {static_cast<float>(std::sin(c + 4.9181 * t)), static_cast<float>(360 * t),
          static_cast<float>(std::sin(5.282 * t + c)), static_cast<float>(std::sin(3.189 * t + c)),
          static_cast<float>(std::sin(4.492 * t + c))};
}

void set_mesh_state() {
  glColor3f(1, 1, 1);
  glDisable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_NORMALIZE);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}

// Eye at (0, 0, 3) aimed at (0, aim, 0), then the spin (none about a zero axis, as at t = 0).
void load_view(const ZoomFrame& f) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(100, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 3, 0, f.aim, 0, 0, 1, 0);
  if (f.axis_x != 0 || f.axis_y != 0 || f.axis_z != 0)
    glRotatef(f.spin, f.axis_x, f.axis_y, f.axis_z);
}

// A plain white copy of mesh 4 at 0.8, then the full-size copy turned 12 degrees, sphere-mapped.
void draw_mesh_pair() {
  glDisable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  glScalef(0.8f, 0.8f, 0.8f);
  glCallList(4);
  glScalef(1.25f, 1.25f, 1.25f);
  glRotatef(12, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_red6envi);
  glCallList(4);
}

// What the scene leaves for later frames (scenes/lasting.h): the glow's, the text tile's
// nearest filtering of "text1.jpg".
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::texture_image, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &tex_text1},
};

}  // namespace

const SceneLasting zoom_glow_lasting = lasting_effects;

void scene_zoom_glow(float scene_time) {
  const double t = scene_time;
  const ZoomFrame f = zoom_frame(t);

  glPushAttrib(all_attrib_bits);

  // Glow source: the mesh pair alone, smeared into the zoom blur.
  clear_to_black();
  set_mesh_state();
  set_glow_source_viewport();
  load_view(f);
  draw_mesh_pair();
  capture_zoom_blur(glow_corner, glow_corner, -0.0f, static_cast<float>(-0.33 * f.aim));

  start_full_picture(1);
  set_mesh_state();
  load_view(f);

  // Backdrop: mesh 6 at 19 to 27 units, seen from inside, flat-shaded and unculled.
  glPushMatrix();
  glShadeModel(GL_FLAT);
  glDisable(GL_CULL_FACE);
  glScalef(10, 10, 10);
  glBindTexture(GL_TEXTURE_2D, tex_watenvi);
  glCallList(6);
  glPopMatrix();

  glShadeModel(GL_SMOOTH);
  glEnable(GL_CULL_FACE);
  draw_mesh_pair();

  draw_glow_soft(0.3f);
  draw_flash(static_cast<float>(t + 0.0625), 8, 0.4f);
  draw_text_tile(scene_time, 8, 0.5f);

  glPopAttrib();
}
