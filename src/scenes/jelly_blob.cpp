// A faceted, sphere-mapped blob made of the 2076 triangles of cloud_points wobbles like jelly:
// every point is pushed along the three axes by triangle waves running through the cloud, which
// swell with a cubic ease and snap back eight times per unit, while the camera jumps to a new
// direction around the blob at the same instants. Passes: into the lower-left 128x128 corner a
// faint streak of 1000 points sliding along random_dirs, blotted out by the blob's black
// silhouette, is captured and zoom-blurred; then the full picture of the textured blob, the glow,
// the flash and (for t > 0) a text tile. In the lead-in (t < 0) the blob fades up from black and
// the streak drops into place from above. Stateless; the text tile leaves blending on, depth
// testing off and "text1.jpg" bound until render_frame's pop.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/glow.h"
#include "toolkit/overlays.h"
#include "toolkit/vecmath.h"

namespace {

constexpr double text_tile_after = 0;  // the text tile is drawn once t is past this

constexpr double pi = 3.141592653589793;

// Everything the frame needs that follows from t alone.
struct BlobFrame {
  float phase;    // blob_phase P: whole eighths plus 0.1 r^3, 0 in the lead-in
  float ax, ay;   // cloud_offset (A, B): centre of the point streak and drift of the zoom blur
  vec4 view_dir;  // unit direction of the eye, or zero where the raw direction is zero
  float level;    // blob brightness: 0 .. 1 in the lead-in, then 1
};

BlobFrame blob_frame(float t) {
  const int shot = static_cast<int>(8 * t + 0.5);
  const int whole = static_cast<int>(8 * t);
  const double pulse_frac = std::fmod(8 * t + 0.5, 1.0);
  BlobFrame f;
  if (t >= 0) {
    f.phase = static_cast<float>(whole + 0.1 * std::pow(pulse_frac, 3));
    f.ax = static_cast<float>(0.25 * std::sin(4.918 * t));
    f.ay = static_cast<float>(0.25 * std::sin(3.492 * t));
    f.level = 1;
  } else {
    f.phase = 0;
    f.ax = 0;
    f.ay = static_cast<float>(2 * (2.0 * t) * (2.0 * t));
    f.level = 2 * t + 1;
  }
  const double k = 7.0 * shot;
  f.view_dir = {static_cast<float>(std::sin(k + 3.02872 * t)),
                static_cast<float>(std::sin(k + 5.39291 * t)),
                static_cast<float>(std::sin(k + 4.89213 * t)), 0};
  vec_normalize(&f.view_dir);
  return f;
}

// Perspective and camera at 2.5 along the view direction, looking at the origin, the blob
// lowered by half a unit. At the single instant where the direction is zero the eye sits on the
// centre; GLU then builds a degenerate but finite matrix and the blob is not seen.
void load_blob_view(const vec4& dir) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(100, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(2.5 * dir.x, 2.5 * dir.y, 2.5 * dir.z, 0, 0, 0, 0, 1, 0);
  glTranslatef(0, -0.5f, 0);
}

// The glow source's streak: 1000 faint points, point i swinging through (ax, ay) along the x and
// y of random_dirs[i], one swing every 2 units, phases spread evenly over the points.
void draw_point_streak(float t, float ax, float ay) {
  glBegin(GL_POINTS);
  for (int i = 0; i < 1000; ++i) {
    const float spread = static_cast<float>(2 * (i * 0.0031415926535897933));
    const double s = std::sin(pi * t + spread);
    glColor4f(0.1f, 0.1f, 0.15f, 1);
    glVertex2f(static_cast<float>(0.33 * random_dirs[i].x * s + ax),
               static_cast<float>(0.396 * random_dirs[i].y * s + ay));
  }
  glEnd();
}

// Displaces every cloud point by triangle waves of the phase and draws the 2076 flat triangles
// at the meshes' scale, each with its own normal (so the sphere map shows facets).
void draw_blob(float blob_phase) {
  vec4 points[cloud_point_count];
  const float px = 10.0f * blob_phase;
  const float py = 16.0f * blob_phase;
  const float pz = 12.0f * blob_phase;
  for (int i = 0; i < cloud_point_count; ++i) {
    const double x = cloud_points[i].x;
    const double y = cloud_points[i].y;
    const double z = cloud_points[i].z;
    points[i].x =
        static_cast<float>(x + 15 * tri_wave(static_cast<float>(px - 0.03 * y + 0.015 * z)));
    points[i].y =
        static_cast<float>(y + 15 * tri_wave(static_cast<float>(py + 0.03 * z - 0.015 * x)));
    points[i].z =
        static_cast<float>(z + 15 * tri_wave(static_cast<float>(pz - 0.03 * x + 0.015 * y)));
    points[i].w = 0;
  }
  glPushMatrix();
  glScalef(0.02f, 0.02f, 0.02f);
  glBegin(GL_TRIANGLES);
  for (int j = 0; j < cloud_point_count; j += 3) {
    vec4 n;
    tri_normal(&points[j], &points[j + 1], &points[j + 2], &n);
    glNormal3f(n.x, n.y, n.z);
    for (int v = j; v < j + 3; ++v) glVertex3f(points[v].x, points[v].y, points[v].z);
  }
  glEnd();
  glPopMatrix();
}

void enable_sphere_map() {
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}

// What the scene leaves for later frames (scenes/lasting.h): the glow's and, after t = 0, the
// text tile's nearest filtering of "text1.jpg".
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::texture_image, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters, .when = every_frame, .texture = &capture_texture},
    {.what = Lasting::texture_parameters,
     .when = times_after(text_tile_after),
     .texture = &tex_text1},
};

}  // namespace

const SceneLasting jelly_blob_lasting = lasting_effects;

void scene_jelly_blob(float scene_time) {
  const float t = scene_time;
  const BlobFrame f = blob_frame(t);

  clear_to_black();
  set_glow_source_viewport();

  // Glow source: the additive streak (texturing and depth test still off from the frame's start).
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(-1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_POINT_SMOOTH);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glPointSize(4);
  draw_point_streak(t, f.ax, f.ay);

  // ... and the blob's black silhouette over it, then the zoom blur drifting with the streak.
  enable_sphere_map();
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  load_blob_view(f.view_dir);
  glDisable(GL_TEXTURE_2D);
  glColor3f(0, 0, 0);
  draw_blob(f.phase);
  capture_zoom_blur(glow_corner, glow_corner, f.ax, f.ay);

  // The picture: the sphere-mapped blob (the texture matrix is the identity the blur left).
  set_window_viewport();
  clear_to_black();
  enable_sphere_map();
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  load_blob_view(f.view_dir);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_red5envi);
  glColor3f(f.level, f.level, f.level);
  draw_blob(f.phase);

  draw_glow_soft(0.3f);
  draw_flash(static_cast<float>(t + 0.0625), 8, 0.4f);
  if (t > text_tile_after) draw_text_tile(t, 4, 0.4f);
}
