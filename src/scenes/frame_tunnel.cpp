// "aeaeni.jpg" fills the screen; over it a tunnel of sixteen spinning square frames of cubes
// streams past a camera that bobs up and down. The frames are sphere-mapped with "crysenvi.jpg"
// and multiplied onto the picture, so they show as tinted, darkening shapes; the sphere-map
// window opens from the single centre texel to the whole texture, the frames turn black over the
// last half unit, and eight weak flashes per unit mark the beat. Passes: background, frames,
// flash. Leaves multiply blending and sphere mapping for render_frame's pop, and the flash's
// matrices loaded.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/overlays.h"
#include "toolkit/primitives.h"

namespace {

void draw_background() {
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_aeaeni);
  load_screen_matrices();
  draw_unit_quad();
}

}  // namespace

// The scene leaves nothing for later frames (scenes/lasting.h).
const SceneLasting frame_tunnel_lasting = {};

void scene_frame_tunnel(float scene_time) {
  const double t = scene_time;

  // Sphere-map window: 0 at t = 0, about 0.1 from 0.3 to 1, 1.1 at t = 1.5.
  float m = static_cast<float>(0.333 * t);
  if (m > 0.1f) m = 0.1f;
  const float g = static_cast<float>(m + std::pow(t * 2 / 3, 10));

  clear_to_black();

  draw_background();

  // From here everything multiplies the background.
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);

  set_identity(GL_TEXTURE);
  glTranslatef(0.5f, 0.5f, 0);
  glScalef(g, g, 1);
  set_identity(GL_PROJECTION);
  gluPerspective(130, 1.2, 0.1, 100);
  set_identity(GL_MODELVIEW);
  gluLookAt(-2, static_cast<float>(6 * std::sin(3.141592653589793 * t) - 3), -2, 0, 0, 0, 0, 1, 0);

  if (t < 1) {
    glColor3f(1, 1, 1);
  } else {
    const float c = static_cast<float>(1 - 2 * (t - 1));
    glColor3f(c, c, c);
  }

  // The frames stand at integer depths of the tunnel; h moves the camera 16 frames per unit.
  glBindTexture(GL_TEXTURE_2D, tex_crysenvi);
  glPushMatrix();
  glScalef(15, 15, 15);
  const float h = static_cast<float>(16 * t);
  glTranslatef(0, 0, -h);
  glRotatef(static_cast<float>(720 * t), 0, 0, 1);
  const int n = static_cast<int>(h);
  const float f = std::fmod(h, 1.0f);
  for (int i = n + 8; i >= n - 7; --i) {
    const double stretch = std::fabs(0.25 * (i - n) - 0.25 * f);
    draw_box_ring(static_cast<float>(stretch), static_cast<float>(70 * std::sin(0.2803 * i)),
                  static_cast<float>(i));
  }
  glPopMatrix();

  draw_flash(static_cast<float>(t + 0.0625), 8, 0.4f);
}
