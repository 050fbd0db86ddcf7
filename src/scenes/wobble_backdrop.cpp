// Mesh over wobbling backdrop: mesh 7, sphere-mapped with "red2envi.jpg" (map doubled and
// scrolling), turns slowly in front of an opaque, wobbling, scrolling "kounos.jpg" backdrop.
// The camera cuts to a new fixed position every half unit (four shots), and the backdrop's
// phase jumps with it. Passes: a 128x128 glow source of the mesh, captured into the glow atlas;
// the backdrop warp; the mesh; the soft glow; two strips of "kounos.jpg" scrolling in opposite
// directions down the left quarter of the screen. Mesh, glow source and backdrop fade to black
// over the last quarter of the interval; the strips do not. No state is kept between frames;
// the matrices are left as the strips loaded them.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <numbers>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/warp.h"

namespace {

constexpr int shot_mesh = 7;

// One of the four fixed shots (cut index n), each coordinate single precision.
struct Shot {
  float eye[3];
  float centre[3];
};

Shot shot_for(int n) {
  const double pi = std::numbers::pi;
  return Shot{{static_cast<float>(1.5 * std::sin(n + 0.5)), static_cast<float>(std::cos(pi * n)),
               static_cast<float>(1.5 * std::cos(n + 0.5))},
              {static_cast<float>(0.75 * std::cos(n + 2.0)), 0.0f,
               static_cast<float>(0.75 * std::sin(n + 2.0))}};
}

void enable_sphere_map() {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

// Matrices of both mesh passes: sphere map doubled and scrolling by t, wide lens, the shot's
// camera, the mesh turned 90 degrees per unit about y.
void load_mesh_setup(float t, const Shot& shot) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(2, 2, 2);
  glTranslatef(t, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(110, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(shot.eye[0], shot.eye[1], shot.eye[2], shot.centre[0], shot.centre[1], shot.centre[2],
            0, 1, 0);
  glRotatef(90 * t, 0, 1, 0);
}

// What the scene leaves for later frames (scenes/lasting.h): the wobbled warp grid, the
// glow's.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::warp_fill, .when = every_frame},
    {.what = Lasting::texture_image, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &capture_texture},
};

}  // namespace

const SceneLasting wobble_backdrop_lasting = lasting_effects;

void scene_wobble_backdrop(float scene_time) {
  const float t = scene_time;
  const int n = static_cast<int>(t * 2);  // cut index: a new shot every half unit
  const float strip_jump = static_cast<float>(n * 0.77);
  const Shot shot = shot_for(n);
  const float fade = t < 1.5f ? 1.0f : static_cast<float>(1 - (t - 1.5) * 2);

  clear_to_black();

  glDisable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_NORMALIZE);
  glDisable(GL_BLEND);
  enable_sphere_map();

  // Glow source.
  set_glow_source_viewport();
  glColor3f(fade, fade, fade);
  load_mesh_setup(t, shot);
  glBindTexture(GL_TEXTURE_2D, tex_red2envi);
  glCallList(shot_mesh);
  capture_glow_levels(glow_corner, glow_corner);

  set_window_viewport();
  clear_to_black();

  // Backdrop: the phase jumps by a whole unit at every cut.
  draw_warp_wobble(static_cast<float>(n + t), tex_kounos, fade);

  enable_sphere_map();
  glClear(GL_DEPTH_BUFFER_BIT);

  // The mesh, in the same matrices as its glow source.
  load_mesh_setup(t, shot);
  glColor3f(fade, fade, fade);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, tex_red2envi);
  glCallList(shot_mesh);

  draw_glow_soft(0.25f);

  // Side strips, added at a constant level.
  glColor3f(1, 1, 1);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  load_screen_matrices();
  glColor3f(0.3f, 0.3f, 0.3f);
  glBindTexture(GL_TEXTURE_2D, tex_kounos);
  draw_side_strips(0.5 * t + strip_jump, -0.4 * t - strip_jump);
}
