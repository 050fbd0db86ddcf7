#include "toolkit/glow.h"

void capture_glow_levels(int, int) {}
void capture_zoom_blur(int, int, float, float) {}
void draw_glow_soft(float) {}
void draw_glow_blocky(float) {}
