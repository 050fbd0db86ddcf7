#include "toolkit/shapes.h"

void draw_solid_cube(double) {}
void draw_solid_icosahedron() {}
