// Screen overlays: full-screen 2D layers drawn over a finished picture.
//
// Film grain multiplies the picture by a fresh noise image; the flash, the tiles, the caption
// lines and the strip echo add their colour (blend one, one). Each loads its own matrices and
// leaves them loaded: projection an orthographic unit square, gluOrtho2D(0, 1, 1, 0) with (0, 0)
// at the top left and y down, except the flash's gluOrtho2D(0, 1, 0, 1) with y up; model-view
// identity; texture matrix as described per operation. Grain, flash, caption line and strip
// echo push and pop all attributes; the two tile overlays do not, so their blending, texture
// binding and colour stay in force for the caller. Filters set here (nearest on the noise and
// tile textures) stay with those texture objects.
#include "toolkit/overlays.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

#include "assets/generators.h"
#include "assets/textures.h"
#include "toolkit/gl_state.h"
#include "toolkit/shortcuts.h"

namespace {

// Whether an untextured, unlit quad of colour (grey, grey, grey) added onto the picture changes
// no colour byte: llvmpipe rounds the colour to 8 bits to nearest (measured: the first grey that
// adds anything is 0.50025 / 255), so below 0.49 / 255 it adds 0, unless fog mixes in a colour
// of its own.
bool adds_nothing(float grey) {
  if (!(double(grey) * 255 < 0.49)) return false;
  if (!glIsEnabled(GL_FOG)) return true;
  GLfloat fog[4];
  glGetFloatv(GL_FOG_COLOR, fog);
  return fog[0] == 0 && fog[1] == 0 && fog[2] == 0;
}

void set_nearest_filters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

// A value of rand() scaled into 0..0.1.
float random_offset() {
  return float(double(rand()) * double(4.6566129e-11f));
}

// Tile index k = trunc(8 t + 0.5): the tile changes every eighth of a pattern, half way
// between the eighths.
int tile_index(float t) {
  return int(8.0 * t + 0.5);
}

// Common part of the two tile overlays once the texture matrix is loaded.
void draw_tile(GLuint atlas, float brightness) {
  load_screen_view();
  glBindTexture(GL_TEXTURE_2D, atlas);
  set_nearest_filters();
  glColor3f(brightness, brightness, brightness);
  draw_unit_quad();
}

void set_tile_state() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
}

}  // namespace

void draw_grain(float scale, float darkness) {
  glPushAttrib(all_attrib_bits);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  // The grain jumps by a random offset every frame; rand() gives z first, then y, then x.
  const float offset_z = random_offset();
  const float offset_y = random_offset();
  const float offset_x = random_offset();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(offset_x, offset_y, offset_z);
  load_screen_view();
  fill_noise(darkness);
  upload_texture(noise_texture, image_scratch, noise_side, noise_side, GL_RGB, GL_REPEAT);
  set_nearest_filters();
  glColor4f(1, 1, 1, darkness);
  // A scale of zero or below would give infinite repeats; the noise is still made and
  // uploaded so the random sequences run on unchanged, only the layer is left out.
  if (scale > 0) draw_unit_quad(float(5.0 / scale), float(3.0 / scale));
  glPopAttrib();
}

void draw_flash(float t, float rate, float amount) {
  glPushAttrib(all_attrib_bits);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, 1, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Phase 0..1 within the current flash period; the offset keeps fmod's argument positive.
  const long double period = 1.0L / rate;
  const float phase = float(rate * fmodl(t + 1000.0L, period));
  const float grey = float(std::pow(1.0 - phase, 5) * amount);
  glColor3f(grey, grey, grey);
  if (!drawing_shortcuts() || !adds_nothing(grey)) draw_plain_unit_quad();
  glPopAttrib();
  glColor3f(1, 1, 1);
}

void draw_text_tile(float t, int divisions, float brightness) {
  set_tile_state();
  const int k = tile_index(t);
  const float zoom = float(1.0 / divisions);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(float(0.1 * t + 0.7 * k), float(0.4 * k), 0);
  glScalef(zoom, zoom, zoom);
  draw_tile(tex_text1, brightness);
}

void draw_style_tile(float t, float brightness) {
  set_tile_state();
  const int k = tile_index(t);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(float(0.7 * k), float(0.1 * t + 0.4 * k), 0);
  glScalef(0.25f, 0.25f, 0.25f);
  draw_tile(tex_3dstylee, brightness);
}

void draw_text_line(float stretch, int line, float x, float y) {
  // Lines 0..15 live in the first atlas, 16..31 in the second; within an atlas lines 0..7 fill
  // the left column and 8..15 the right one, eight rows of 1/8 each.
  const int in_atlas = line % 16;
  const int row = in_atlas % 8;
  const float s0 = in_atlas > 7 ? 0.5f : 0.0f;
  const float t0 = float(row * 0.125);
  glPushAttrib(all_attrib_bits);
  load_screen_matrices();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, line > 15 ? tex_alkutxt2 : tex_alkutxt);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  // Drawn at z = 1, on the near plane of the orthographic projection; widens to the right.
  const float x0 = float(2.1 * x - 1);
  const float width = float(3 * (0.05 * stretch + 0.1));
  const float x1 = x0 + width;
  const float y1 = float(y + 0.1);
  glBegin(GL_POLYGON);
  glTexCoord2f(s0, t0);
  glVertex3f(x0, y, 1);
  glTexCoord2f(s0 + 0.5f, t0);
  glVertex3f(x1, y, 1);
  glTexCoord2f(s0 + 0.5f, t0 + 0.125f);
  glVertex3f(x1, y1, 1);
  glTexCoord2f(s0, t0 + 0.125f);
  glVertex3f(x0, y1, 1);
  glEnd();
  glPopAttrib();
}

void draw_strip_echo(float spread_x, float spread_y, float t_top, float t_bottom, float brightness,
                     GLuint texture) {
  glPushAttrib(all_attrib_bits);
  if (spread_x < 0) spread_x = 0;
  if (spread_y < 0) spread_y = 0;
  if (brightness < 0) brightness = 0;
  if (brightness > 1) brightness = 1;
  load_screen_matrices();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  // Ten copies of a tenth each: together at most the full brightness.
  const float grey = float(0.1 * brightness);
  glColor3f(grey, grey, grey);
  const double h0 = double(t_bottom) - t_top;
  for (int i = 0; i < 10; ++i) {
    const float half_height = float(i * double(spread_y) + h0);
    const float overhang = float(i * double(spread_x));
    const float top = float(0.5 - half_height);
    const float bottom = float(0.5 + half_height);
    glBegin(GL_POLYGON);
    glTexCoord2f(0, t_top);
    glVertex2f(-overhang, top);
    glTexCoord2f(1, t_top);
    glVertex2f(1 + overhang, top);
    glTexCoord2f(1, t_bottom);
    glVertex2f(1 + overhang, bottom);
    glTexCoord2f(0, t_bottom);
    glVertex2f(-overhang, bottom);
    glEnd();
  }
  glPopAttrib();
}

void draw_side_strips(double a, double b) {
  const float a0 = static_cast<float>(a), a1 = static_cast<float>(a + 0.5);
  const float b0 = static_cast<float>(b), b1 = static_cast<float>(b + 0.5);
  glBegin(GL_POLYGON);
  glTexCoord2f(a0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(a0, 0.5f);
  glVertex2f(0.25f, 0);
  glTexCoord2f(a1, 0.5f);
  glVertex2f(0.25f, 1);
  glTexCoord2f(a1, 0);
  glVertex2f(0, 1);
  glEnd();
  glBegin(GL_POLYGON);
  glTexCoord2f(b0, 0.5f);
  glVertex2f(0, 0);
  glTexCoord2f(b0, 1);
  glVertex2f(0.25f, 0);
  glTexCoord2f(b1, 1);
  glVertex2f(0.25f, 1);
  glTexCoord2f(b1, 0.5f);
  glVertex2f(0, 1);
  glEnd();
}

void draw_unit_quad(float s1, float t1) {
  glBegin(GL_POLYGON);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(s1, 0);
  glVertex2f(1, 0);
  glTexCoord2f(s1, t1);
  glVertex2f(1, 1);
  glTexCoord2f(0, t1);
  glVertex2f(0, 1);
  glEnd();
}

void draw_plain_unit_quad() {
  glBegin(GL_POLYGON);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
}
