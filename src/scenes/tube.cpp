// Tumbling mesh in a tube: mesh 2, sphere-mapped with "redenvi.jpg" (the map's scale grows from
// 0.09 to 5.29), tumbles about two axes while the camera rises and falls above it; a wide tube
// of "blueenvi.jpg" (radius 5) turns with it, so the view looks into a tunnel. Passes: a
// 128x128 glow source of the mesh alone, captured into the glow atlas; the mesh and the tube at
// full size; the blocky glow; the two scrolling "kounos.jpg" side strips on the left quarter.
// In the last quarter unit mesh and tube are thrown out along the mesh's own y axis, and the
// strips fade over the last 0.3 unit. No state is kept between frames; the matrices are left as
// the strips loaded them.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/vecmath.h"

namespace {

constexpr int tumbler_mesh = 2;

constexpr int tube_rings = 32;                     // along the axis, 3 units apart
constexpr int tube_ring_points = 32;               // around the circumference
constexpr double ring_step = 0.19634954084936207;  // pi / 16, radians between ring points

void enable_sphere_map() {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

// The values of one frame that both mesh passes share.
struct TumbleSetup {
  float map_scale;  // sphere-map texture scale, (t + 0.3)^2
  float height;     // camera height above the mesh
  float lift;       // offset along the mesh's y axis; falls away after t = 1.5
  float turn_x;     // degrees about x
  float turn_y;     // degrees about y
};

// Sphere map scaled by map_scale, the camera at `height` looking down at (0, -1, 0), the mesh
// turned about x (turn_x) and then y (turn_y), then lifted along its own y axis by `lift`.
void load_mesh_setup(const TumbleSetup& s) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(s.map_scale, s.map_scale, s.map_scale);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(75, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, s.height, 2, 0, -1, 0, 0, 1, 0);
  glRotatef(s.turn_x, 1, 0, 0);
  glRotatef(s.turn_y, 0, 1, 0);
  glTranslatef(0, s.lift, 0);
}

// Tube of radius 5 along z from -48 to 45, 31 x 32 quads under the current model-view matrix
// and colour; "blueenvi.jpg" turned a quarter turn, so its t runs once around the tube.
// Restores every attribute; leaves the texture matrix turned.
void draw_tube() {
  glPushAttrib(all_attrib_bits);
  glEnable(GL_NORMALIZE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glRotatef(90, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glBindTexture(GL_TEXTURE_2D, tex_blueenvi);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);

  float ring[tube_rings][tube_ring_points][3];
  for (int i = 0; i < tube_rings; ++i)
    for (int j = 0; j < tube_ring_points; ++j) {
      ring[i][j][0] = static_cast<float>(5 * std::sin(j * ring_step));
      ring[i][j][1] = static_cast<float>(5 * std::cos(j * ring_step));
      ring[i][j][2] = static_cast<float>(3 * (i - 16));
    }

  for (int i = 0; i + 1 < tube_rings; ++i)
    for (int j = 0; j < tube_ring_points; ++j) {
      const int next = (j + 1) % tube_ring_points;
      const float s0 = static_cast<float>(j * 0.03125);
      const float s1 = static_cast<float>((j + 1) * 0.03125);
      const float t0 = static_cast<float>(i * 0.03125);
      const float t1 = static_cast<float>((i + 1) * 0.03125);
      glBegin(GL_POLYGON);
      glTexCoord2f(s0, t0);
      glVertex3fv(ring[i][j]);
      glTexCoord2f(s1, t0);
      glVertex3fv(ring[i][next]);
      glTexCoord2f(s1, t1);
      glVertex3fv(ring[i + 1][next]);
      glTexCoord2f(s0, t1);
      glVertex3fv(ring[i + 1][j]);
      glEnd();
    }

  glPopAttrib();
}

void set_mesh_state() {
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_TEXTURE_2D);
  enable_sphere_map();
}

// What the scene leaves for later frames (scenes/lasting.h): the glow's.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::texture_image, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &capture_texture},
};

}  // namespace

const SceneLasting tube_lasting = lasting_effects;

void scene_tube(float scene_time) {
  const float t = scene_time;
  const int n = static_cast<int>(t * 2);  // cut index, as in the wobbling-backdrop scene
  const float strip_jump = static_cast<float>(n * 0.77);
  const double throw_base = 4.0 * (t - 1.5);
  const TumbleSetup setup{
      static_cast<float>((t + 0.3) * (t + 0.3)),
      static_cast<float>(4.75 * tri_wave(static_cast<float>(0.75 * t))),
      t < 1.5f ? 0.5f : static_cast<float>(0.5 - std::pow(throw_base, 8)),
      97 * t,
      -180 * t,
  };
  const float tube_level = t < 0.25f ? 2 * t : 0.5f;
  const float strip_level = t < 1.7f ? 0.3f : static_cast<float>(0.3 - (t - 1.7));

  clear_to_black();

  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  enable_sphere_map();

  // Glow source: the mesh alone, in the colour the dispatcher set.
  set_glow_source_viewport();
  load_mesh_setup(setup);
  glBindTexture(GL_TEXTURE_2D, tex_redenvi);
  glCallList(tumbler_mesh);
  capture_glow_levels(glow_corner, glow_corner);

  start_full_picture(1);

  set_mesh_state();
  glColor3f(1, 1, 1);
  load_mesh_setup(setup);
  glBindTexture(GL_TEXTURE_2D, tex_redenvi);
  glCallList(tumbler_mesh);

  // The tube's axis runs along the mesh's own y axis, the axis of the lift.
  glRotatef(90, 1, 0, 0);
  glColor3f(tube_level, tube_level, tube_level);
  draw_tube();

  draw_glow_blocky(0.4f);

  // Side strips.
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  load_screen_matrices();
  glColor3f(strip_level, strip_level, strip_level);
  glBindTexture(GL_TEXTURE_2D, tex_kounos);
  draw_side_strips(0.5 * t + strip_jump, -0.4 * t - strip_jump);
}
