// A swarm of 276 small cubes, one on each vertex of mesh 8 at half the scale of its display list,
// turns as a whole about (1, 1, 0) while every cube keeps its own z axis pointed at a target that
// wanders through the swarm; the cubes pulse in size and are sphere-mapped with "noise3.jpg" and
// added, no depth test. The camera circles the swarm and bobs four times per unit. Passes: the
// swarm into the lower-left 128x128 corner for the glow atlas, the full-size swarm, the soft glow,
// the flash, and a magnified snippet of "text1.jpg" that jumps every frame with two rand() values.
// Stateless; the snippet leaves "text1.jpg" on NEAREST filtering for good, and its blending and
// texture state for render_frame's pop.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/primitives.h"
#include "toolkit/vecmath.h"

namespace {

constexpr int text_noise_rand_values = 2;  // the text noise's rand() draws, every frame

constexpr double pi = 3.141592653589793;

// Sphere-map coordinates scaled by 4; perspective; the eye circling at radius 1.5, half a turn
// per unit, bobbing with the triangle wave.
void load_swarm_view(float t) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(4, 4, 4);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(70, 1.2, 0.1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const double bob = (tri_wave(static_cast<float>(8 * t - 0.5)) - 0.5) / 2;
  gluLookAt(1.5 * std::sin(pi * t), bob, 1.5 * std::cos(pi * t), 0, 0, 0, 0, 1, 0);
}

void enable_sphere_map() {
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}

// One cube per vertex of mesh 8, pulsing between 0.07 and 0.13, its z axis towards the target p
// (in stored mesh units); each turns 90 t degrees about (1, 1, 0) inside its own push, so the
// whole swarm turns.
void draw_aimed_cubes(float t) {
  const float size = static_cast<float>(0.1 + 0.03 * std::sin(4 * pi * t));
  const float target_x = static_cast<float>(100 * std::sin(2 * pi * t));
  const float target_y = static_cast<float>(100 * std::sin(3 * pi * t));
  const float target_z = static_cast<float>(100 * std::sin(1.3 * pi * t));
  const MeshData& mesh = mesh_data(8);
  for (int i = 0; i < mesh.vertex_count; ++i) {
    const float* v = &mesh.positions[3 * i];
    glPushMatrix();
    vec4 d = {target_x - v[0], target_y - v[1], target_z - v[2], 0};
    vec_normalize(&d);
    glRotatef(static_cast<float>(90 * t), 1, 1, 0);
    draw_oriented_box(size, size, size, d.x, d.y, d.z, static_cast<float>(0.01 * v[0]),
                      static_cast<float>(0.01 * v[1]), static_cast<float>(0.01 * v[2]), 0, 0, 0);
    glPopMatrix();
  }
}

// A window of one sixteenth of "text1.jpg" each way over the whole screen, added at 0.3 with
// hard texel blocks, its corner jumping within [0, 0.1) every frame. Changes state unrestored.
void draw_text_noise() {
  // text_noise_rand_values draws, x first.
  const float x = static_cast<float>(std::rand()) * 4.6566129e-11f;
  const float y = static_cast<float>(std::rand()) * 4.6566129e-11f;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(x, y, 0);
  glScalef(0.0625f, 0.0625f, 0.0625f);
  load_screen_view();
  glBindTexture(GL_TEXTURE_2D, tex_text1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glColor3f(0.3f, 0.3f, 0.3f);
  draw_unit_quad();
}

// What the scene leaves for later frames (scenes/lasting.h): the text noise's rand() draws
// and its nearest filtering of "text1.jpg", the glow's.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::rand_values, .when = every_frame, .values = text_noise_rand_values},
    {.what = Lasting::texture_image, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &tex_text1},
};

}  // namespace

const SceneLasting cube_swarm_lasting = lasting_effects;

void scene_cube_swarm(float scene_time) {
  const float t = scene_time;

  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  enable_sphere_map();

  // Glow source in the lower-left corner.
  set_glow_source_viewport();
  load_swarm_view(t);
  glBindTexture(GL_TEXTURE_2D, tex_noise3);
  draw_aimed_cubes(t);
  capture_glow_levels(glow_corner, glow_corner);

  set_window_viewport();
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  enable_sphere_map();
  load_swarm_view(t);
  glBindTexture(GL_TEXTURE_2D, tex_noise3);
  draw_aimed_cubes(t);

  draw_glow_soft(0.5f);
  draw_flash(static_cast<float>(t + 0.0625), 8, 0.4f);
  draw_text_noise();
}
