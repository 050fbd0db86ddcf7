// Solid cube and icosahedron with the classic GLUT geometry and face normals.
#pragma once

// Cube of edge `size` centred on the origin: six quads, counter-clockwise seen from outside.
void draw_solid_cube(double size);
// Icosahedron of circumradius 1: twenty triangles, counter-clockwise seen from outside.
void draw_solid_icosahedron();
