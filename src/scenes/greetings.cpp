// Greetings: six nested, lit, sphere-mapped copies of mesh 6 ("interfer.jpg") breathe and
// tumble, added onto a colour buffer that is not cleared but multiplied every frame by a keep
// factor falling from 1 to 0 over the first two units, so the previous scene's last image and
// this scene's past frames linger as shortening trails; from t = 2 every frame starts black.
// Mesh 13 ("red5envi.jpg") slides lengthwise through the view for the first ten units; between
// t = 5.5 and 8.8 eleven greeting lines from "greetmap.jpg" zoom out of the centre, one at a
// time, as dark smeared silhouettes. The light fades to black over the last two units, under
// the glow tumble. The scene keeps no state of its own: it relies on the back buffer holding
// the previous frame, and leaves lighting, additive blending and sphere mapping on at t >= 10
// for the scene drawn after it in the same frame.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <iterator>
#include <numbers>

#include "assets/textures.h"
#include "scenes/on_screen_text.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/overlays.h"

namespace {

// The keep factor (2 - t) / 2 falls to 0 here: from then on every frame starts from black.
constexpr float trails_end = 2;

// Multiplies the whole colour buffer by keep (0 < keep), or paints it black (keep <= 0).
// Relies on lighting, depth test and culling being off, as they are when the scene begins.
// Leaves the screen matrices loaded.
void draw_fade_quad(float keep) {
  glPushAttrib(all_attrib_bits);
  glDisable(GL_TEXTURE_2D);
  if (keep <= 0) {
    glDisable(GL_BLEND);
    glColor3f(0, 0, 0);
  } else {
    // dst * alpha + black * (1 - alpha)
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    glColor4f(0, 0, 0, keep);
  }
  load_screen_view();
  draw_plain_unit_quad();
  glPopAttrib();
}

// Greeting line k at local time x since its window opened: twenty layers of the atlas band,
// each 1 % larger than the one before, centred on the screen and 8:1 in shape, multiplying the
// picture by one minus their colour, so bright text darkens it. The level peaks at 0.2 at
// x = 0.05 and is gone at x = 0.25. Leaves the screen matrices loaded.
void draw_greeting(float x, int k) {
  float e = static_cast<float>(0.2 * x + 0.05);
  const float ta = static_cast<float>(k) / greeting_bands;
  const float tb = ta + 1.0f / greeting_bands;
  float level = static_cast<float>(x < 0.05 ? 4.0 * x : 0.25 - x);
  if (level < 0) level = 0;

  glPushAttrib(all_attrib_bits);
  load_screen_matrices();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_greetmap);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glColor3f(level, level, level);
  for (int layer = 0; layer < greeting_layers; ++layer) {
    const float left = static_cast<float>(0.5 - 6.0 * e);
    const float right = static_cast<float>(0.5 + 6.0 * e);
    const float top = static_cast<float>(0.5 - e);
    const float bottom = static_cast<float>(0.5 + e);
    glBegin(GL_POLYGON);
    glTexCoord2f(0, ta);
    glVertex3f(left, top, 1);
    glTexCoord2f(1, ta);
    glVertex3f(right, top, 1);
    glTexCoord2f(1, tb);
    glVertex3f(right, bottom, 1);
    glTexCoord2f(0, tb);
    glVertex3f(left, bottom, 1);
    glEnd();
    e = static_cast<float>(1.01 * e);
  }
  glPopAttrib();
}

// What the scene leaves for later frames (scenes/lasting.h): its picture, faded into the next
// frame's until t = 2. A fade, additions and opaque overdraw: from t = 1.4 the last 24 frames
// of a chain (at 60 fps) decide its picture, from 0.6 the last 96.
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::previous_picture, .when = times_below(trails_end)},
    {.what = Lasting::fading_picture, .when = {1.4, trails_end}, .frames = 24},
    {.what = Lasting::fading_picture, .when = times_below(trails_end), .frames = 96},
};

}  // namespace

const SceneLasting greetings_lasting = lasting_effects;

void scene_greetings(float scene_time) {
  const float t = scene_time;
  constexpr double pi = std::numbers::pi;
  const float light = t < 10 ? 1.0f : 1 - (t - 10) / 2;
  const float tex_base = static_cast<float>(0.4 + 0.4 * std::sin(pi * t));
  const float tex_step = static_cast<float>(1 + 0.1 * std::sin(2 * pi * t));
  const float model_step = static_cast<float>(1 - 0.025 * (1 + std::sin(pi * t)));
  const float keep = (trails_end - t) / trails_end;

  // The colour buffer still holds the previous frame: fade it instead of clearing.
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  draw_fade_quad(keep);

  // Directional light in eye coordinates (the model-view matrix is the identity here).
  glColor3f(1, 1, 1);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat light_position[4] = {1, 1, 1, 0};
  const GLfloat light_diffuse[4] = {light, light, light, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);

  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DEPTH_TEST);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // Six nested shells, each smaller and with its sphere map scaled once more.
  glBindTexture(GL_TEXTURE_2D, tex_interfer);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(tex_base, tex_base, tex_base);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(50, 1.2, 0.01, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(2, 0, 2, 0, 0, 0, 0, 1, 0);
  const float axis_x = static_cast<float>(std::sin(1.582 * t));
  const float axis_y = static_cast<float>(std::sin(2.489 * t));
  const float axis_z = static_cast<float>(std::sin(1.292 * t));
  if (axis_x != 0 || axis_y != 0 || axis_z != 0) glRotatef(177 * t, axis_x, axis_y, axis_z);
  for (int copy = 0; copy < 6; ++copy) {
    glMatrixMode(GL_MODELVIEW);
    glScalef(model_step, model_step, model_step);
    glCallList(6);
    glMatrixMode(GL_TEXTURE);
    glScalef(tex_step, tex_step, tex_step);
  }
  glMatrixMode(GL_MODELVIEW);

  // The sliding, rolling mesh over the shells.
  if (t < 10) {
    glColor3f(1, 1, 1);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex_red5envi);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90, 1.2, 0.01, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(-1, 0, 0, 0, 0, 0, 0, 1, 0);
    glTranslatef(0, 0, static_cast<float>(1.2 * t - 4));
    glRotatef(90 * t, 0, 0, 1);
    glCallList(13);
  }

  glColor3f(1, 1, 1);

  for (int k = 0; k < static_cast<int>(std::size(greeting_windows)); ++k) {
    const GreetingWindow& window = greeting_windows[k];
    if (t >= window.start && t < window.end) {
      draw_greeting(static_cast<float>(t - window.start), k);
      break;
    }
  }
}
