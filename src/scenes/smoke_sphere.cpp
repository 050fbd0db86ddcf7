// The opening scene: the camera sits inside the bumpy closed shell of mesh 6, which spins and is
// sphere-mapped with "smoketex.jpg"; the whole picture is then multiplied by a plasma image made
// afresh every frame. Over that, on the music: title bands cut from "kpadcv.jpg" and "fa2wab.jpg"
// arriving and leaving as echoes (two of them with a zooming twenty-fold echo), three groups of
// caption lines, from t = 2 three shaking sprites cut from "text1.jpg" and a field of view that
// pulses on the rhythm, and at the end a zoom into the smoke and a fade to black through grain.
// State left behind: the sprite settings (additive blending, "text1.jpg" bound), the sprites'
// texture matrix and projection and an identity model-view; render_frame's attribute pop undoes
// the settings. For later frames (its record below): jitter_table, filled from rand() in the
// first frame from t = 2 and kept for the whole run, the grain's random draws from t = 7.5, and
// the plasma and noise images.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

#include "assets/generators.h"
#include "assets/textures.h"
#include "scenes/on_screen_text.h"
#include "scenes/scenes.h"
#include "toolkit/gl_state.h"
#include "toolkit/overlays.h"
#include "toolkit/vecmath.h"

namespace {

constexpr double sprites_from = 2;  // the sprites and the pulse of the field of view
constexpr double grain_from = 7.5;  // the fade to black through grain

// Sprite parameters, magnitudes 0.1..0.2 with random signs: filled from rand() by the first call
// of draw_jitter_sprite (the first frame with t >= 2), read by every later call.
float jitter_table[1024];
// Calls of draw_jitter_sprite so far: only whether it is still 0 matters.
int jitter_call_count = 0;

// Regenerates the plasma image for `time`, uploads it and multiplies it over the whole screen.
void draw_plasma_overlay(float time) {
  glPushAttrib(all_attrib_bits);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  glDisable(GL_DEPTH_TEST);
  glPushMatrix();

  render_plasma(image_scratch, time);
  upload_texture(plasma_texture, image_scratch, 256, 256, GL_RGB, GL_CLAMP);

  load_screen_projection();
  set_identity(GL_TEXTURE);
  set_identity(GL_MODELVIEW);
  draw_unit_quad();

  // The attribute pop restores the matrix mode that was current at the push (model-view).
  glPopAttrib();
  glPopMatrix();
}

// Adds twenty copies of the texture band top..bottom, each 2 % larger than the one before and
// pushed sideways by 100 (amount - 1) drift; brightness 2.5 (amount - 1) per copy.
void draw_zoom_echo(float amount, float drift, float top, float bottom, GLuint texture) {
  glPushAttrib(all_attrib_bits);
  if (amount < 1) amount = 1;
  const float a = amount - 1;

  set_identity(GL_TEXTURE);
  set_identity(GL_PROJECTION);
  gluOrtho2D(-1, 1, 1, -1);
  set_identity(GL_MODELVIEW);

  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);

  glPushMatrix();
  const float q = static_cast<float>(static_cast<double>(static_cast<float>(a * 50.0)) * 0.5 * 0.1);
  const float h = static_cast<float>(2.0 * (static_cast<double>(bottom) - top));
  const float w = static_cast<float>(100.0 * a * drift);
  for (int copy = 0; copy < 20; ++copy) {
    glColor3f(q, q, q);
    glBegin(GL_POLYGON);
    glTexCoord2f(0, top);
    glVertex2f(-1, -h);
    glTexCoord2f(1, top);
    glVertex2f(1, -h);
    glTexCoord2f(1, bottom);
    glVertex2f(1, h);
    glTexCoord2f(0, bottom);
    glVertex2f(-1, h);
    glEnd();
    glScalef(1.02f, 1.02f, 1.02f);
    glTranslatef(w, 0, 0);
  }
  glPopMatrix();
  glPopAttrib();
  glColor3f(1, 1, 1);
}

// jitter_table entry for y truncated toward zero, wrapped to the table.
float jitter_entry(double y) {
  return jitter_table[static_cast<int>(y) & 1023];
}

// Adds one sprite of "text1.jpg"; its place, size and texture window come from jitter_table at
// indices derived from x, so they hold for a whole unit of x (a shake from 0.275 to 0.35 of it).
void draw_jitter_sprite(float x) {
  const double f = std::fmod(static_cast<double>(x), 1.0);
  if (jitter_call_count++ == 0) {
    for (float& entry : jitter_table) {
      entry = static_cast<float>(rand() * 0.1 / 2147483647 + 0.1);
      if (rand() <= 1073741822) entry = -entry;
    }
  }
  const double xd = x;

  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_text1);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);

  set_identity(GL_TEXTURE);
  if (f < 0.275) {
    glTranslatef(jitter_entry(xd), jitter_entry(xd + 372), 0);
  } else if (f < 0.35) {
    glTranslatef(jitter_entry(1024 * xd), jitter_entry(1024 * xd + 663), 0);
  }
  glScalef(3 * jitter_entry(xd + 198), 3 * jitter_entry(xd + 555), 0);

  set_identity(GL_PROJECTION);
  gluOrtho2D(-1, 1, 1, -1);
  set_identity(GL_MODELVIEW);
  glColor3f(1, 1, 1);

  const float left = 4 * jitter_entry(xd + 183);
  const float top = 4 * jitter_entry(xd + 281);
  const float width = 8 * jitter_entry(xd + 337);
  const float height = 8 * jitter_entry(xd + 425);
  const float glide = 4 * jitter_entry(xd + 791);
  const float s = static_cast<float>(left + glide * f);
  glBegin(GL_POLYGON);
  glTexCoord2f(0, 0);
  glVertex2f(s, top);
  glTexCoord2f(1, 0);
  glVertex2f(s + width, top);
  glTexCoord2f(1, 1);
  glVertex2f(s + width, top + height);
  glTexCoord2f(0, 1);
  glVertex2f(s, top + height);
  glEnd();
}

void draw_band(const TitleBand& row, double t) {
  const bool inside = (row.from_inclusive ? t >= row.from : t > row.from) && t < row.to;
  if (!inside) return;
  if (row.zoom_centre > 0) {
    const double offset = t - row.zoom_centre;
    draw_zoom_echo(static_cast<float>(1 + 0.5 * (0.075 - std::fabs(offset))),
                   static_cast<float>(0.1 * offset), row.top, row.bottom, *row.texture);
  }
  double spread_x = 0;
  double spread_y = 0;
  double brightness = 1;
  if (row.motion != BandMotion::still) {
    const double offset = t - row.centre;
    const double spread = std::pow(row.rate * offset, 6);
    brightness = 1 - row.rate * std::fabs(offset);
    const bool sideways =
        row.motion == BandMotion::leave || (row.motion == BandMotion::echo && t >= row.centre);
    (sideways ? spread_x : spread_y) = spread;
  }
  draw_strip_echo(static_cast<float>(spread_x), static_cast<float>(spread_y), row.top, row.bottom,
                  static_cast<float>(brightness), *row.texture);
}

// What the scene leaves for later frames (scenes/lasting.h).
constexpr LastingEffect lasting_effects[] = {
    {.what = Lasting::rand_fill,
     .when = times_from(sprites_from),
     .values = 2 * int(std::size(jitter_table))},
    {.what = Lasting::rand_values, .when = times_from(grain_from), .values = grain_rand_values},
    {.what = Lasting::lcg_values, .when = times_from(grain_from), .values = grain_lcg_values},
    {.what = Lasting::texture_image, .when = every_frame, .texture = &plasma_texture},
    {.what = Lasting::texture_image, .when = times_from(grain_from), .texture = &noise_texture},
    {.what = Lasting::texture_parameters,
     .when = times_from(grain_from),
     .texture = &noise_texture},
};

}  // namespace

const SceneLasting smoke_sphere_lasting = lasting_effects;

void scene_smoke_sphere(float scene_time) {
  const double t = scene_time;
  const double pulse = t < sprites_from ? 0.0 : 6.0 * rhythm_pulse(scene_time);

  clear_to_black();

  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, tex_smoketex);

  set_identity(GL_TEXTURE);
  set_identity(GL_PROJECTION);
  gluPerspective(static_cast<float>(120 - pulse), 1.2, 0.1, 100);
  set_identity(GL_MODELVIEW);
  gluLookAt(0, 0, 0, 0, 0, 0.1, 0, 1, 0);

  // The last unit zooms into the smoke: texture scale 1 at t = 7, 3.5 at 7.5, 11 at 8.
  if (t >= 7) {
    const float zoom = static_cast<float>(10 * (t - 7) * (t - 7) + 1);
    set_identity(GL_TEXTURE);
    glScalef(zoom, zoom, zoom);
    glMatrixMode(GL_MODELVIEW);
  }

  const float ax = tri_wave(static_cast<float>(1.282 * t));
  const float ay = tri_wave(static_cast<float>(2.189 * t));
  const float az = tri_wave(static_cast<float>(1.492 * t));
  if (ax != 0 || ay != 0 || az != 0) glRotatef(static_cast<float>(180 * t), ax, ay, az);
  glCallList(6);

  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  set_identity(GL_TEXTURE);
  glMatrixMode(GL_MODELVIEW);

  draw_plasma_overlay(scene_time);

  for (int row = 0; row < 16; ++row) draw_band(title_bands[row], t);

  const float g = static_cast<float>(t - 4);
  for (int line = 0; line < 22; ++line) {
    const OpeningCaption& row = opening_captions[line];
    if (g > row.start && g < row.end)
      draw_text_line(static_cast<float>(g - row.offset), line, row.x, row.y);
  }

  draw_band(title_bands[16], t);
  draw_band(title_bands[17], t);

  if (t >= sprites_from) {
    draw_jitter_sprite(scene_time);
    draw_jitter_sprite(static_cast<float>(t + 11));
    draw_jitter_sprite(static_cast<float>(t + 19));
  }

  // Grain darkness 0 at 7.5 to 1 at 8: the picture goes through grain to black.
  if (t >= grain_from)
    draw_grain(static_cast<float>(30 * (t - grain_from)), static_cast<float>(2 * (t - grain_from)));
}
