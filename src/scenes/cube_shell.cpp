// The camera stands inside a hollow block of 96 small cubes (the faces of a 6x6x6 lattice
// without its edges and corners), sphere-mapped with "blueenvi.jpg" and added with no depth test
// so the walls glow through each other. The view jumps along a fast Lissajous path every eighth
// of a unit, about one cube in sixteen pushes out of its wall on the beat, and white flashes come
// ever faster. It opens out of black through fading grain under the last title band; from t = 1
// "aeaeni.jpg" is screened in ever more strongly, and in the last eighth the camera flies out
// along x, rolling, while the cubes fade. Passes: lattice, flash, grain, screen overlay, band.
// Leaves the overlay's settings and matrices in place for render_frame's attribute pop.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/overlays.h"
#include "toolkit/primitives.h"

namespace {

constexpr double grain_below = 0.5;  // the opening out of black through grain

bool on_face(int index) {
  return index == 0 || index == 5;
}

// The 96 wall cubes of the 6x6x6 lattice spanning -2..3; selected cubes stick out of their
// wall with a swell every 1/8 unit and a sharp pulse every 1/64.
void draw_cube_lattice(double t) {
  const double eighth = std::fmod(8 * t, 1.0);
  const double swell = eighth <= 0.5 ? 1 + eighth : 2 - eighth;
  const float pushed = static_cast<float>(0.9 * swell * (2 - std::fmod(64 * t, 1.0)));
  const int step = static_cast<int>(8 * t);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k) {
        glPushMatrix();
        glTranslatef(k - 2, j - 2, i - 2);
        if (on_face(i) + on_face(j) + on_face(k) == 1) {
          const bool selected = ((step + k + 5 * j + 25 * i) & 15) == 0;
          const float sx = selected && on_face(k) ? pushed : 0.9f;
          const float sy = selected && on_face(j) ? pushed : 0.9f;
          const float sz = selected && on_face(i) ? pushed : 0.9f;
          draw_box(sx, sy, sz, 0, 0, 0);
        }
        glPopMatrix();
      }
}

// Screen blend of "aeaeni.jpg" over the whole picture at grey level q.
void draw_screen_overlay(float q) {
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_aeaeni);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
  load_screen_matrices();
  glColor3f(q, q, q);
  draw_unit_quad();
}

// What the scene leaves for later frames (scenes/lasting.h): the grain's.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::rand_values, .when = times_below(grain_below), .values = grain_rand_values},
    {.what = Lasting::lcg_values, .when = times_below(grain_below), .values = grain_lcg_values},
    {.what = Lasting::texture_image, .when = times_below(grain_below), .texture = &noise_texture},
    {.what = Lasting::texture_parameters,
     .when = times_below(grain_below),
     .texture = &noise_texture},
};

}  // namespace

const SceneLasting cube_shell_lasting = lasting_effects;

void scene_cube_shell(float scene_time) {
  const double t = scene_time;

  // Look-around time: jumps forward by 0.25 every eighth of a unit, back by 0.75 every half.
  const float u = static_cast<float>(2 * std::fmod(t, 0.5));
  const double w = u < 0.25f ? 0.0 : u < 0.5f ? 0.25 : u < 0.75f ? 0.5 : 0.75;
  const float look = static_cast<float>(t + w);

  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_blueenvi);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);

  set_identity(GL_TEXTURE);
  glScalef(2, 2, 2);
  set_identity(GL_PROJECTION);
  gluPerspective(150, 1.2, 0.1, 100);
  set_identity(GL_MODELVIEW);
  if (t < 1.875) {
    glColor3f(1, 1, 1);
    gluLookAt(0, 0, 0, static_cast<float>(std::sin(4.7201 * look)),
              static_cast<float>(std::sin(7.0182 * look)),
              static_cast<float>(std::sin(6.9172 * look)), 0, 1, 0);
  } else {
    // Fly-out: eye from x = 0 to 3, a quarter-turn roll, cubes darkening to black.
    const float c = static_cast<float>(1 - 8 * (t - 1.875));
    glColor3f(c, c, c);
    const double roll = 12.566370614359172 * t;
    gluLookAt(static_cast<float>(24 * (t - 1.875)), 0, 0, 10, 0, 0, 0,
              static_cast<float>(std::sin(roll)), static_cast<float>(std::cos(roll)));
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_CULL_FACE);

  draw_cube_lattice(t);

  set_identity(GL_TEXTURE);
  glMatrixMode(GL_MODELVIEW);

  if (t < 1)
    draw_flash(scene_time, 16, 0.15f);
  else if (t < 1.875)
    draw_flash(scene_time, 32, 0.15f);
  else
    draw_flash(scene_time, 64, 0.3f);

  // Grain darkness 1 (black) at t = 0 down to 0 at t = 0.5: the scene opens out of black.
  if (t < grain_below) draw_grain(static_cast<float>(15 - 30 * t), static_cast<float>(1 - 2 * t));

  if (t > 1) draw_screen_overlay(static_cast<float>(std::pow(t - 1, 3)));

  if (t < 0.2) draw_strip_echo(0, 0, 0.75f, 1, static_cast<float>(1 - 5 * t), tex_fa2wab);
}
