#include "toolkit/warp.h"

float warp_grid[21 * 41][2];

void warp_stretch(float, float) {}
void warp_wobble(float) {}
void draw_warp_depth(float) {}
void draw_warp_stretch(float, float, float, float, GLuint) {}
void draw_warp_wobble(float, GLuint, float) {}
