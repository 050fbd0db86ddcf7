#include "toolkit/primitives.h"

void draw_box(float, float, float, float, float, float) {}
void draw_oriented_box(float, float, float, float, float, float, float, float, float, float, float,
                       float) {}
void draw_oriented_tri(float, float, float, float, float, float, float, float, float, float, float,
                       float, float) {}
void draw_box_ring(float, float, float) {}
