// Full-screen texture warps through a shared 21 x 41 grid of texture coordinates.
#pragma once
#include <GL/gl.h>

inline constexpr int warp_grid_rows = 21;
inline constexpr int warp_grid_columns = 41;

// Row-major grid: point (row r, column c) at r * 41 + c; u then v. Zero at start and never
// cleared: each fill overwrites it, and the depth phase eases it on from its last contents.
extern float warp_grid[warp_grid_rows * warp_grid_columns][2];

// draw_warp_depth opens the grid from the texture's centre below this scene time (every point
// written from t alone) and from it on eases it from frame to frame by the depth of the
// warp_grid_columns x warp_grid_rows pixels at the window's origin (one pixel per point).
inline constexpr float warp_depth_opened = 0.125f;

// Fills the grid with the radial stretch: each point's offset from the grid centre (column 20,
// row 10) times 0.00001 x its distance from the shrink point (column 20 - 9.75 a, row 10 - 4 b),
// so the texture is strongly magnified around that point.
void warp_stretch(float a, float b);
// Fills the grid with the sine wobble of phase p: a quarter of the texture across the screen,
// each coordinate moved by at most 0.04, v scrolling by -0.5 per unit of p.
void warp_wobble(float p);
// Draws "3dstylee.jpg" opaque over the whole 640x480 window (row 0 at the bottom), pushed around
// by the depth of the 41 x 21 picture the caller rendered at the window's origin: for t below
// warp_depth_opened the grid opens from the centre texel to the whole texture; from then on it
// eases a tenth of the way per frame toward the mapping bent by the depth. Leaves that
// viewport set.
void draw_warp_depth(float t);
// warp_stretch(a, b), then `texture` added through the grid (row 0 at the top) in grey
// `brightness`, its texture matrix scrolling by a quarter of the texture per unit of t.
void draw_warp_stretch(float t, float a, float b, float brightness, GLuint texture);
// warp_wobble(p), then `texture` drawn opaque through the grid (row 0 at the top) in grey
// 0.75 x brightness; the caller's current matrix stack is restored.
void draw_warp_wobble(float p, GLuint texture, float brightness);
