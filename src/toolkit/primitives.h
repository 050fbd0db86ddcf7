// Unit cubes and flat triangles placed, scaled and turned along a direction.
#pragma once

// Each argument triple is x, y, z. All leave the model-view matrix as they found it.
void draw_box(float sx, float sy, float sz, float px, float py, float pz);
void draw_oriented_box(float sx, float sy, float sz, float dx, float dy, float dz, float px,
                       float py, float pz, float ox, float oy, float oz);
void draw_oriented_tri(float turns, float sx, float sy, float sz, float dx, float dy, float dz,
                       float px, float py, float pz, float ox, float oy, float oz);
// Ring of eight cubes whose four arms stretch (L = clamp(2 stretch + 1, 1, 3)).
void draw_box_ring(float stretch, float angle, float z);
