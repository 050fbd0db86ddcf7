// Frame capture and glow.
//
// A capture copies the lower-left 128x128 pixels of the framebuffer into capture_texture
// (texture 0) and reduces that image, in one step per level, to four smaller copies packed into
// one 128x128 glow atlas:
//   level 1, 32x32 at texels (0..31, 0..31)      bottom left
//   level 2, 16x16 at texels (112..127, 0..15)   bottom right
//   level 3,  8x8  at texels (120..127, 120..127) top right
//   level 4,  4x4  at texels (0..3, 124..127)    top left
// all other texels black. The zoom-blur capture first smears the corner with 30 additive,
// ever larger copies. The composites stretch every level over the viewport and add them, so
// the coarse levels become wide halos.
//
// Left behind by every operation here: texture and model-view matrices identity, projection
// gluOrtho2D(0, 1, 0, 1) (the blur's own (-1, 1) ortho is replaced by the atlas build), and the
// wrap/filter settings each one puts on capture_texture, which live in the texture object.
// The captures clear the whole colour and depth buffers; the atlas stays in the lower-left
// 128x128 pixels.
#include "toolkit/glow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "assets/textures.h"
#include "toolkit/gl_state.h"

namespace {

constexpr int atlas_side = glow_corner;

// An atlas level's rectangle in texture (and 128x128 viewport) units.
struct level_rect {
  float s0, t0, s1, t1;
};
constexpr level_rect atlas_levels[4] = {{0.0f, 0.0f, 0.25f, 0.25f},         // 32x32, bottom left
                                        {0.875f, 0.0f, 1.0f, 0.125f},       // 16x16, bottom right
                                        {0.9375f, 0.9375f, 1.0f, 1.0f},     // 8x8, top right
                                        {0.0f, 0.96875f, 0.03125f, 1.0f}};  // 4x4, top left

// Additive weight of each level in the two composites.
constexpr float soft_weights[4] = {0.75f, 1.0f, 1.25f, 1.75f};
constexpr float blocky_weights[4] = {1.0f, 0.5f, 0.25f, 0.125f};

void copy_corner_to_capture(int width, int height) {
  glBindTexture(GL_TEXTURE_2D, capture_texture);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
}

// The quad x0..x1, y0..y1 showing the whole texture, corners counter-clockwise from lower left.
void draw_textured_rect(float x0, float y0, float x1, float y1) {
  glBegin(GL_POLYGON);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y0);
  glTexCoord2f(1, 0);
  glVertex2f(x1, y0);
  glTexCoord2f(1, 1);
  glVertex2f(x1, y1);
  glTexCoord2f(0, 1);
  glVertex2f(x0, y1);
  glEnd();
}

void load_unit_ortho(double left, double right, double bottom, double top) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(left, right, bottom, top);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Reduces the captured image on capture_texture to the atlas, drawn in the 128x128 corner
// (the caller has set that viewport) and copied back over the capture.
void build_atlas() {
  clear_to_black();
  load_unit_ortho(0, 1, 0, 1);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, capture_texture);
  glColor3f(1, 1, 1);
  for (const level_rect& level : atlas_levels)
    draw_textured_rect(level.s0, level.t0, level.s1, level.t1);
  copy_corner_to_capture(atlas_side, atlas_side);
}

void set_capture_sampling(GLint filter) {
  glBindTexture(GL_TEXTURE_2D, capture_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

// Adds the four levels, each stretched over the whole viewport, in grey weight x strength.
void draw_glow(float strength, GLint filter, const float (&weights)[4]) {
  glPushAttrib(all_attrib_bits);
  set_capture_sampling(filter);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_2D);
  load_unit_ortho(0, 1, 0, 1);
  for (int i = 0; i < 4; ++i) {
    const level_rect& level = atlas_levels[i];
    const float grey = weights[i] * strength;
    glColor3f(grey, grey, grey);
    glBegin(GL_POLYGON);
    glTexCoord2f(level.s0, level.t0);
    glVertex2f(0, 0);
    glTexCoord2f(level.s1, level.t0);
    glVertex2f(1, 0);
    glTexCoord2f(level.s1, level.t1);
    glVertex2f(1, 1);
    glTexCoord2f(level.s0, level.t1);
    glVertex2f(0, 1);
    glEnd();
  }
  glPopAttrib();
  glColor3f(1, 1, 1);
}

}  // namespace

void capture_glow_levels(int width, int height) {
  glPushAttrib(all_attrib_bits);
  copy_corner_to_capture(width, height);
  glViewport(0, 0, atlas_side, atlas_side);
  build_atlas();
  glPopAttrib();
}

void capture_zoom_blur(int width, int height, float dx, float dy) {
  glPushAttrib(all_attrib_bits);
  copy_corner_to_capture(width, height);
  glViewport(0, 0, atlas_side, atlas_side);
  set_capture_sampling(GL_LINEAR);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  load_unit_ortho(-1, 1, -1, 1);
  glPushMatrix();
  // Pass i is drawn under (scale 1.06, then shift -0.1 (dx, dy)) applied i times, its weight
  // falling from 0.15 to 0.005 (the thirty weights sum to 2.325).
  const float shift_x = float(-0.1 * dx);
  const float shift_y = float(-0.1 * dy);
  for (int i = 0; i < 30; ++i) {
    const float grey = float(0.15 - i * 0.005);
    glColor3f(grey, grey, grey);
    glBindTexture(GL_TEXTURE_2D, capture_texture);
    draw_textured_rect(-1, -1, 1, 1);
    glScalef(1.06f, 1.06f, 1);
    glTranslatef(shift_x, shift_y, 0);
  }
  glPopMatrix();
  glColor3f(1, 1, 1);
  copy_corner_to_capture(atlas_side, atlas_side);
  build_atlas();
  glPopAttrib();
}

void draw_glow_soft(float strength) {
  draw_glow(strength, GL_LINEAR, soft_weights);
}

void draw_glow_blocky(float strength) {
  draw_glow(strength, GL_NEAREST, blocky_weights);
}

void set_glow_source_viewport() {
  glViewport(0, 0, glow_corner, glow_corner);
}

void start_full_picture(float grey) {
  clear_to_black();
  glColor3f(grey, grey, grey);
  set_window_viewport();
}
