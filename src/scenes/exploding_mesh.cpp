// Exploding mesh: over the full-screen "sidedude.jpg" a sphere-mapped mesh 1 ("red6envi.jpg")
// tumbles; every quarter unit a translucent copy of it bursts, each triangle flying 2 units off
// along its first vertex's reversed normal while it spins once about a direction from
// random_dirs and fades out. A full white flash opens the scene and fades within the first
// quarter unit; a lighter flash fires every eighth of a unit. No state is kept.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <numbers>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/overlays.h"
#include "toolkit/shortcuts.h"

namespace {

// Mesh 1's display list was compiled at this scale; the burst draws the stored arrays at it.
constexpr double list_scale = 0.02;

// One burst at phase s in [0, 1): every triangle of mesh 1, in stored order, pushed out by
// 2 s along -n(a) and turned 360 s degrees about random_dirs[i mod 1000] around its first
// vertex a. Drawn in white at the given alpha, with the caller's blending, depth test and
// sphere mapping.
//
// Each triangle is a draw of its own, under its own matrix. With one colour for the whole burst,
// llvmpipe's fragment shader reads it as a constant, which the driver uploads again at each draw
// after the current normal changed, storing with it a fresh copy of its whole fragment state,
// once for each of the burst's draws (the memory it took is in docs/performance.md). As a
// drawing shortcut the colour is given with each triangle and shaded flat: it reaches every
// fragment exactly as the constant did, the frame is the same to the byte, and the copies are
// not made.
void draw_exploding_triangles(float s, float alpha) {
  const MeshData& mesh = mesh_data(1);
  const float* v = mesh.positions;
  const float* n = mesh.normals;
  const int triangle_count = mesh.index_count / 3;
  const bool colour_per_triangle = drawing_shortcuts();
  if (colour_per_triangle) glShadeModel(GL_FLAT);
  for (int i = 0; i < triangle_count; ++i) {
    const std::uint32_t corners[3] = {mesh.indices[3 * i], mesh.indices[3 * i + 1],
                                      mesh.indices[3 * i + 2]};
    const float* va = v + 3 * corners[0];
    const float* na = n + 3 * corners[0];
    const vec4& d = random_dirs[i % 1000];
    glPushMatrix();
    glTranslatef(static_cast<float>(-2.0 * s * na[0]), static_cast<float>(-2.0 * s * na[1]),
                 static_cast<float>(-2.0 * s * na[2]));
    glTranslatef(static_cast<float>(list_scale * va[0]), static_cast<float>(list_scale * va[1]),
                 static_cast<float>(list_scale * va[2]));
    if (d.x != 0 || d.y != 0 || d.z != 0) glRotatef(360 * s, d.x, d.y, d.z);
    glTranslatef(static_cast<float>(-list_scale * va[0]), static_cast<float>(-list_scale * va[1]),
                 static_cast<float>(-list_scale * va[2]));
    glBegin(GL_TRIANGLES);
    if (colour_per_triangle) glColor4f(1, 1, 1, alpha);
    for (std::uint32_t k : corners) {
      glNormal3fv(n + 3 * k);
      glVertex3f(static_cast<float>(list_scale * v[3 * k]),
                 static_cast<float>(list_scale * v[3 * k + 1]),
                 static_cast<float>(list_scale * v[3 * k + 2]));
    }
    glEnd();
    glPopMatrix();
  }
  if (colour_per_triangle) glShadeModel(GL_SMOOTH);
}

}  // namespace

// The scene leaves nothing for later frames (scenes/lasting.h).
const SceneLasting exploding_mesh_lasting = {};

void scene_exploding_mesh(float scene_time) {
  const float t = scene_time;
  // Burst phase: back to 0 a sixteenth of a unit before every quarter mark.
  const double s = std::fmod(4.0 * t + 0.25, 1.0);

  glClearColor(1, 1, 1, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_BLEND);

  // Backdrop, upright (y grows downwards), covering the whole frame.
  load_screen_matrices();
  glBindTexture(GL_TEXTURE_2D, tex_sidedude);
  draw_unit_quad();

  // Camera looking past the origin, so the mesh sits left of and below the middle.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1.2, 0.01, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 3.5, 2, 1, 0, 0, 1, 0);
  glRotatef(90 * t, static_cast<float>(std::sin(std::numbers::pi * t)), 1,
            static_cast<float>(std::cos(std::numbers::pi * t)));

  // The solid mesh.
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  glEnable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_LIGHTING);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glBindTexture(GL_TEXTURE_2D, tex_red6envi);
  glCallList(1);

  // Its bursting copy, fading as the cube of the phase.
  glDisable(GL_CULL_FACE);
  const float alpha = static_cast<float>(1 - s * s * s);
  glColor4f(1, 1, 1, alpha);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (t > 0.1875f && t < 1.9375f) draw_exploding_triangles(static_cast<float>(s), alpha);

  draw_flash(t + 0.0625f, 8, 0.4f);
  if (t < 0.25f) draw_flash(t, 4, 1);
}
