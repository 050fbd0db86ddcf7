// Depth-warp approach: a tumbling pair of sphere-mapped meshes (mesh 17 in "redenvi.jpg", mesh
// 18 around it added in "blueenvi.jpg") comes out of the far plane towards the camera, in front
// of "3dstylee.jpg" pushed around by the depth of mesh 18. Passes: mesh 18's depth alone into a
// 41x21 viewport (one pixel per warp-grid node), the warped full-screen picture, then the
// meshes at full size over it, a flash every eighth of a unit and a style tile. The field of
// view closes from 90 to 1 degree over the last eighth of a unit. The scene keeps nothing; the
// warp grid eases towards the depth picture from frame to frame.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/overlays.h"
#include "toolkit/vecmath.h"
#include "toolkit/warp.h"

namespace {

// Perspective closing over the last eighth of a unit; the eye flies in from 10 units away
// (beyond the far plane at 4) to 2 units at t = 2.
void load_camera(float t) {
  const float zoom = t < 1.875f ? 0.0f : static_cast<float>(712 * (t - 1.875));
  const float fov = 90 - zoom;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fov, 1.2, 0.1, 4);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const double distance = std::pow(2.0 - t, 3) + 2;
  gluLookAt(0, 0, -distance, std::sin(5.0091 * t), std::sin(2.839 * t), std::sin(4.8192 * t), 0, 1,
            0);
}

// 45 degrees per unit about a wandering axis; at t = 0 the axis is zero and no turn is made.
void tumble(float t) {
  const float x = static_cast<float>(std::sin(4.82718 * t));
  const float y = static_cast<float>(std::sin(3.9749 * t));
  const float z = tri_wave(8 * t + 0.5f) - 0.5f;
  if (x == 0 && y == 0 && z == 0) return;
  glRotatef(45 * t, x, y, z);
}

// What the scene leaves for later frames (scenes/lasting.h): the warp grid, opened from its
// centre, then eased from frame to frame by the depth picture; the style tile's filters.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::warp_fill, .when = times_below(warp_depth_opened)},
    {.what = Lasting::warp_easing,
     .when = times_from(warp_depth_opened),
     .width = warp_grid_columns,
     .height = warp_grid_rows},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &tex_3dstylee},
};

}  // namespace

const SceneLasting depth_warp_approach_lasting = lasting_effects;

void scene_depth_warp_approach(float scene_time) {
  const float t = scene_time;
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Depth picture of mesh 18 for the warp grid.
  glViewport(0, 0, warp_grid_columns, warp_grid_rows);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glColor3f(1, 1, 1);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  load_camera(t);
  tumble(t);
  glCallList(18);

  // Leaves the viewport at 640x480 and the texture matrix at identity for the pass below.
  draw_warp_depth(t);

  // The meshes over the warped picture, depth-tested against the small depth picture in the
  // corner (the depth buffer is not cleared again).
  glDisable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  load_camera(t);
  tumble(t);
  glBindTexture(GL_TEXTURE_2D, tex_redenvi);
  glCallList(17);
  glColor3f(1, 1, 1);
  glScalef(1.1f, 1.1f, 1.1f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, tex_blueenvi);
  glCallList(18);

  draw_flash(t + 0.0625f, 8, 0.4f);
  draw_style_tile(t, 0.3f);
}
