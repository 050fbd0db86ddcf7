// Full-screen texture warps through a shared 21 x 41 grid of texture coordinates.
#pragma once
#include <GL/gl.h>

// Row-major grid: point (row r, column c) at r * 41 + c; u then v.
extern float warp_grid[21 * 41][2];

void warp_stretch(float a, float b);
void warp_wobble(float p);
// Pushes "3dstylee.jpg" around by the depth of the 41 x 21 picture at the window's origin.
void draw_warp_depth(float t);
void draw_warp_stretch(float t, float a, float b, float brightness, GLuint texture);
void draw_warp_wobble(float p, GLuint texture, float brightness);
