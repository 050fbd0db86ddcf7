// Everything is added with the depth test off, in three layers: the viewer sits inside the lit,
// sphere-mapped closed shell of mesh 6, drawn six times with small angular offsets as a smeared
// echo; in front of it three crosshair squares turn in discrete steps; and mesh 8, sphere-mapped
// with "crysenvi.jpg", carries a bar along each vertex normal that pulses and, in the first and
// last tenth of a unit, shoots far out. A white flash fires eight times per unit. Stateless; the
// light is placed under an identity model-view so its direction is in eye coordinates.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/overlays.h"
#include "toolkit/primitives.h"

namespace {

// One 0.2 x 0.2 x 1 bar per vertex of mesh 8 along its (inward) normal, pushed outward by
// 0.5 + spike_push plus a pulse of up to 0.1 that runs four times per unit across the vertices.
void draw_normal_spikes(float t, float spike_push) {
  const MeshData& mesh = mesh_data(8);
  for (int i = 0; i < mesh.vertex_count; ++i) {
    const float* v = mesh.positions + 3 * i;
    const float* n = mesh.normals + 3 * i;
    const float w = static_cast<float>(0.05 * std::sin(25.132741228718345 * t + 0.2 * i));
    const float offset = static_cast<float>(-(2.0 * w + spike_push + 0.5));
    draw_oriented_box(0.2f, 0.2f, 1.0f, n[0], n[1], n[2], static_cast<float>(0.02 * v[0]),
                      static_cast<float>(0.02 * v[1]), static_cast<float>(0.02 * v[2]), 0, 0,
                      offset);
  }
}

void draw_square(const float tex[4][2]) {
  const float corners[4][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  glBegin(GL_POLYGON);
  for (int c = 0; c < 4; ++c) {
    glTexCoord2f(tex[c][0], tex[c][1]);
    glVertex3f(corners[c][0], corners[c][1], corners[c][2]);
  }
  glEnd();
}

void set_sphere_map() {
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}

}  // namespace

// The scene leaves nothing for later frames (scenes/lasting.h).
const SceneLasting spiked_mesh_lasting = {};

void scene_spiked_mesh(float scene_time) {
  const double t = scene_time;
  const float light_level = static_cast<float>(t < 0.5 ? 2 * t : 1.0);
  // Bars thrown out by 10 at t = 0, in by t = 0.1, out again from 1.9 to 10 at t = 2.
  const double b = t >= 1.9 ? t - 1.9 : t >= 0.1 ? 0.0 : 0.1 - t;
  const float spike_push = static_cast<float>(1000 * b * b);

  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  set_identity(GL_MODELVIEW);
  const GLfloat light_position[4] = {-1, 0, -0.33f, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  const GLfloat light_diffuse[4] = {light_level, light_level, light_level, 1};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);

  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DEPTH_TEST);
  set_sphere_map();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // Shell: six copies of mesh 6 around the eye, each turned a further 5 degrees on two axes.
  glBindTexture(GL_TEXTURE_2D, tex_interfr2);
  set_identity(GL_TEXTURE);
  set_identity(GL_PROJECTION);
  gluPerspective(90, 1.2, 0.1, 100);
  set_identity(GL_MODELVIEW);
  gluLookAt(0, 0, 0, 0, 0, 1, 0.5, 1, 0);
  glColor3f(1, 1, 1);
  glRotatef(static_cast<float>(-90 * t), 0, 1, 0);
  glRotatef(static_cast<float>(90 * t), 1, 0, 0);
  glCallList(6);
  for (int copy = 0; copy < 5; ++copy) {
    glRotatef(-5, 0, 1, 0);
    glRotatef(5, 1, 0, 0);
    glCallList(6);
  }

  // Crosshairs: three squares stepping 8, 8 and 32 times per unit.
  set_identity(GL_PROJECTION);
  gluPerspective(70, 1.2, 0.1, 100);
  set_identity(GL_MODELVIEW);
  gluLookAt(0, 0, 0.75, 0.3, 0.1, 0, 0, 1, 0);
  const float ax = static_cast<float>(std::sin(1.792 * t));
  const float ay = static_cast<float>(std::sin(3.189 * t));
  const float az = static_cast<float>(std::sin(2.492 * t));
  if (ax != 0 || ay != 0 || az != 0) glRotatef(static_cast<float>(45 * t), ax, ay, az);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glBlendFunc(GL_ONE, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, tex_crossh2);
  set_identity(GL_TEXTURE);
  glColor3f(0.66f, 0.66f, 0.66f);
  glMatrixMode(GL_MODELVIEW);
  glRotatef(90, 1, 0, 0);

  constexpr float tex1[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  constexpr float tex2[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  constexpr float tex3[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  glPushMatrix();
  glRotatef(static_cast<float>(20 * static_cast<int>(8 * t)), 1, 0, 1);
  draw_square(tex1);
  glPopMatrix();
  glPushMatrix();
  glRotatef(static_cast<float>(15 * static_cast<int>(8 * t + 0.5)), 1, 0, 0);
  glScalef(0.5f, 0.5f, 0.5f);
  draw_square(tex2);
  glPopMatrix();
  glPushMatrix();
  glRotatef(static_cast<float>(5 * static_cast<int>(32 * t)), 0, 0, 1);
  glScalef(0.25f, 0.25f, 0.25f);
  draw_square(tex3);
  glPopMatrix();

  // Object: mesh 8 and its bars under the crosshair frame, scaled by 0.1.
  glColor3f(1, 1, 1);
  const float map_scale = static_cast<float>(t * t * t + 0.3);
  set_identity(GL_TEXTURE);
  glScalef(map_scale, map_scale, map_scale);
  glMatrixMode(GL_MODELVIEW);
  glScalef(0.1f, 0.1f, 0.1f);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  set_sphere_map();
  glBindTexture(GL_TEXTURE_2D, tex_crysenvi);
  glCallList(8);

  draw_normal_spikes(scene_time, spike_push);

  draw_flash(static_cast<float>(t + 0.0625), 8, 0.4f);
}
