// Twisting frame corridor: square frames of cubes (box rings), sphere-mapped with
// "3dstylee.jpg", stand one behind the other along the view axis, each turned by its own fixed
// angle, and stream toward and past a camera that swings gently sideways; sixteen are drawn
// each frame, recycled at both ends as the camera travels. Passes: a 128x128 glow source of the
// corridor, captured into the glow atlas; the corridor at full size; the soft glow;
// "kukka_3d.jpg" added through the radial-stretch warp whose shrink point follows the camera's
// swing; a white flash eight times per unit. Everything but the flash fades in over the first
// eighth and out over the last eighth. No state is kept between frames; the matrices are left
// as the flash loaded them.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/primitives.h"
#include "toolkit/warp.h"

namespace {

constexpr int frames_behind = 8;  // frames drawn behind the travel point (k = m - 8 ...)
constexpr int frames_ahead = 7;   // ... and in front of it (... k = m + 7)

// Where the camera has travelled to along the corridor, in frame spacings.
struct Travel {
  float q;     // 16 t
  int m;       // q truncated toward zero: the frame at or just behind the travel point
  float frac;  // fmod(q, 1)
};

// Wide lens, the camera swinging about (ex, ey) at z = -2, looking at the origin.
void load_corridor_view(float ex, float ey) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(110, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(ex, ey, -2, 0, 0, 0, 0, 1, 0);
}

// Sixteen frames around the travel point; frame k is turned 70 sin(0.2803 k) degrees, stands at
// scaled depth 15 (k - q) and grows its arms with its distance from the travel point.
void draw_corridor(const Travel& travel) {
  glPushMatrix();
  glScalef(15, 15, 15);
  glTranslatef(0, 0, -travel.q);
  for (int k = travel.m - frames_behind; k <= travel.m + frames_ahead; ++k) {
    const float size = static_cast<float>(std::fabs(0.25 * (k - travel.m) - 0.25 * travel.frac));
    const float angle = static_cast<float>(70 * std::sin(0.2803 * k));
    draw_box_ring(size, angle, static_cast<float>(k));
  }
  glPopMatrix();
}

void set_corridor_state() {
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_3dstylee);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

// Black and depth 1, the clear colour set before the clear depth.
void clear_colour_then_depth() {
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// What the scene leaves for later frames (scenes/lasting.h): the stretched warp grid, the
// glow's.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::warp_fill, .when = every_frame},
    {.what = Lasting::texture_image, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &capture_texture},
};

}  // namespace

const SceneLasting frame_corridor_lasting = lasting_effects;

void scene_frame_corridor(float scene_time) {
  const float t = scene_time;
  const float q = 16 * t;
  const Travel travel{q, static_cast<int>(q), static_cast<float>(std::fmod(q, 1.0))};
  float level = 1;
  if (t < 0.25f)
    level = 4 * t;
  else if (t >= 1.75f)
    level = static_cast<float>(1 - 4 * (t - 1.75));
  const float ex = static_cast<float>(1.5 * std::sin(4.8297 * t));
  const float ey = static_cast<float>(std::sin(5.2112 * t));

  clear_colour_then_depth();

  // Glow source.
  set_glow_source_viewport();
  glColor3f(level, level, level);
  set_corridor_state();
  load_corridor_view(ex, ey);
  draw_corridor(travel);
  capture_glow_levels(glow_corner, glow_corner);

  clear_colour_then_depth();
  glColor3f(level, level, level);
  set_window_viewport();
  set_corridor_state();
  load_corridor_view(ex, ey);
  draw_corridor(travel);

  draw_glow_soft(0.4f);
  draw_warp_stretch(t, ex, ey, level, tex_kukka_3d);
  draw_flash(static_cast<float>(t + 0.0625), 8, 0.2f);
}
