// Full-screen 2D layers drawn over a finished picture.
#pragma once
#include <GL/gl.h>

#include "assets/generators.h"

// Multiplicative film grain; larger scale is coarser, darkness 0 white .. 1 black. Every call
// draws grain_rand_values rand() values and grain_lcg_values lcg_next values, uploads a new
// image into noise_texture and leaves it on nearest filtering.
void draw_grain(float scale, float darkness);
inline constexpr int grain_rand_values = 3;
inline constexpr int grain_lcg_values = noise_side * noise_side;
// White flash `rate` times per pattern, decaying with the fifth power, adding up to `amount`.
void draw_flash(float t, float rate, float amount);
// Jumping window onto "text1.jpg" (1/divisions of it) or "3dstylee.jpg" (a quarter), added.
// Neither pushes attributes: blending, the bound texture and the colour stay in force.
void draw_text_tile(float t, int divisions, float brightness);
void draw_style_tile(float t, float brightness);
// One caption line (0..31) from the caption atlases at (x, y), widening with stretch, added in
// the current colour: it sets none of its own, so the caller's colour tints the words (white in
// the opening, the closing scene's fade c at its end).
void draw_text_line(float stretch, int line, float x, float y);
// Ten additive copies of the texture band t_top..t_bottom, spreading outward.
void draw_strip_echo(float spread_x, float spread_y, float t_top, float t_bottom, float brightness,
                     GLuint texture);
// The two side strips of the backdrop and tube scenes: quads over x 0..0.25, y 0..1 with the
// texture turned a quarter turn, s running from the strip's y = 0 end to its y = 1 end and t
// across it; strip 1 shows t 0..0.5 from s = a, strip 2 t 0.5..1 from s = b. Geometry only: the
// caller has set the projection (gluOrtho2D(0, 1, 1, 0) in both scenes, so y = 0 is the top and
// the strips cover the left quarter of the screen), texture, blending and colour.
void draw_side_strips(double a, double b);
// The unit square as one polygon, corners (0, 0), (1, 0), (1, 1), (0, 1), with texture
// coordinates (0, 0), (s1, 0), (s1, t1), (0, t1): the whole viewport under the unit-square
// projections. Geometry only, in the caller's state.
void draw_unit_quad(float s1 = 1, float t1 = 1);
// The same polygon without texture coordinates (the current one is left as it is).
void draw_plain_unit_quad();
