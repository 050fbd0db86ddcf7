// Needle swarm fly-through: the camera flies forward along z, rolling fast and jumping by an
// extra angle eight times per unit, through 1905 thin needles ("red4envi.jpg", sphere-mapped)
// that stand on the vertices of mesh 13 along their normals and spin about them, and through
// three crosshair squares ("crossh2.jpg") set across its path. Everything is added with no
// depth test. Over it a blue-tinted, blocky tile of "3dstylee.jpg" (nearest filtering, a
// lasting change to that texture) and a white flash eight times per unit. Needles, squares and
// tile fade in over the first quarter unit and out over the last. No state is kept between
// frames; the matrices are left as the flash loaded them.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/overlays.h"
#include "toolkit/primitives.h"

namespace {

constexpr int needle_mesh = 13;
constexpr int needle_count = 1905;   // one needle per vertex of mesh 13
constexpr double list_scale = 0.02;  // the scale mesh 13's display list was compiled at

// One needle per vertex of mesh 13, in stored order: the primitive's triangle squeezed to 0.02
// wide and 0.5 long, lying along the vertex normal from 0.02 to 0.52 beyond the vertex and
// spinning about it at one turn per unit, neighbours a tenth of a turn apart. Drawn under the
// caller's matrices, texture and colour.
void draw_spinning_needles(float t) {
  const MeshData& mesh = mesh_data(needle_mesh);
  const int count = std::min(needle_count, mesh.vertex_count);
  for (int i = 0; i < count; ++i) {
    const float* v = mesh.positions + 3 * i;
    const float* n = mesh.normals + 3 * i;
    draw_oriented_tri(static_cast<float>(t + 0.1 * i), 0.01f, 0.01f, 0.25f, n[0], n[1], n[2],
                      static_cast<float>(list_scale * v[0]), static_cast<float>(list_scale * v[1]),
                      static_cast<float>(list_scale * v[2]), 0, 0, 0.27f);
  }
}

// Full-screen window of 1/divisor of "3dstylee.jpg" in each direction, magnified with hard
// pixel edges and added in a blue tint of `level`; the window jumps by (0.7, 0.4) eight times
// per unit of `a` and drifts by -0.1 per unit in between. Sets nearest filtering on the
// texture (it stays) and restores no state.
void draw_style_tint(float a, int divisor, float level) {
  const int d = static_cast<int>(8 * a + 0.5);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);

  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(static_cast<float>(0.7 * d - 0.1 * a), static_cast<float>(0.4 * d), 0);
  const float window = static_cast<float>(1.0 / divisor);
  glScalef(window, window, window);
  load_screen_view();

  glBindTexture(GL_TEXTURE_2D, tex_3dstylee);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glColor3f(static_cast<float>(0.3 * level), static_cast<float>(0.3 * level),
            static_cast<float>(0.4 * level));
  draw_unit_quad();
}

// One 4x4 crosshair square across the flight path at depth z.
void draw_crosshair_square(float z) {
  glBegin(GL_POLYGON);
  glTexCoord2f(0, 0);
  glVertex3f(2, -2, z);
  glTexCoord2f(1, 0);
  glVertex3f(-2, -2, z);
  glTexCoord2f(1, 1);
  glVertex3f(-2, 2, z);
  glTexCoord2f(0, 1);
  glVertex3f(2, 2, z);
  glEnd();
}

// What the scene leaves for later frames (scenes/lasting.h): the tint's nearest filtering of
// "3dstylee.jpg".
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &tex_3dstylee},
};

}  // namespace

const SceneLasting needle_swarm_lasting = lasting_effects;

void scene_needle_swarm(float scene_time) {
  const float t = scene_time;
  const int roll_step = static_cast<int>(8 * t + 0.5);  // t x 8 rounded, halves upward
  const float roll_jump = static_cast<float>(45.7 * roll_step);
  float fade = 1;
  if (t < 0.25f)
    fade = 4 * t;
  else if (t > 1.25f)
    fade = static_cast<float>(1 - 4 * (t - 1.25));
  fade = std::clamp(fade, 0.0f, 1.0f);

  glColor3f(fade, fade, fade);
  clear_to_black();

  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_NORMALIZE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);

  // Flying forward along +z, one unit of look-ahead, swaying by at most 0.15.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(100, 1.2, 0.01, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0.15 * std::sin(4.192 * t), 0.15 * std::sin(5.829 * t), 4.75 * t - 4.5, 0, 0,
            4.75 * t - 3.5, 0, 1, 0);
  glRotatef(static_cast<float>(500 * t + roll_jump), 0, 0, 1);

  glBindTexture(GL_TEXTURE_2D, tex_red4envi);
  draw_spinning_needles(t);

  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glBindTexture(GL_TEXTURE_2D, tex_crossh2);
  glBlendFunc(GL_ONE, GL_ONE);

  // Each square a further quarter turn about the view axis.
  draw_crosshair_square(-2);
  glRotatef(90, 0, 0, 1);
  draw_crosshair_square(0);
  glRotatef(90, 0, 0, 1);
  draw_crosshair_square(2);

  draw_style_tint(t, 3, fade);
  draw_flash(static_cast<float>(t + 0.0625), 8, 0.3f);
}
