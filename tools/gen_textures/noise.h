// Deterministic noise: integer hashing, tileable 2D gradient noise and fBm, tileable cellular
// noise, and 3D variants for patterns laid on directions (environment maps). Nothing here
// touches the C library's rand(): every value is a pure function of its inputs and seed.
#pragma once

#include <cstdint>

#include "texmath.h"

// 32-bit integer mix of (x, y, z, seed), evenly distributed over all 2^32 values.
uint32_t hash4(int32_t x, int32_t y, int32_t z, uint32_t seed);
// hash4 mapped to [0, 1).
float hash_unit(int32_t x, int32_t y, int32_t z, uint32_t seed);

// Gradient (Perlin-style) noise at lattice coordinates (x, y), periodic with `period` lattice
// cells on both axes. Returns about -1..1, 0 at every lattice point.
float gradient_noise2(float x, float y, int period, uint32_t seed);

// Fractal sum for tile coordinates (u, v): periodic with period 1 on both axes.
struct Fbm {
  int cells;    // lattice cells across one tile at the first octave
  int octaves;  // each octave doubles the cell count
  float gain;   // amplitude ratio between octaves (0.5 = classic)
  uint32_t seed;
};
// Sum of octaves normalised by the total amplitude: about -1..1, mean 0.
float fbm2(float u, float v, const Fbm& f);
// 1 - |noise| summed the same way: sharp bright ridges, about 0..1.
float ridged2(float u, float v, const Fbm& f);

// Tileable Worley noise: one feature point per cell of a cells x cells grid over the tile.
struct CellHit {
  float f1, f2;  // distances to the nearest and second-nearest feature, in cell units
  uint32_t id;   // hash of the nearest feature's cell (stable per cell)
  float px, py;  // nearest feature point, tile units (may lie outside 0..1 by wrapping)
};
CellHit cellular2(float u, float v, int cells, uint32_t seed);

// 3D gradient noise (not periodic), about -1..1.
float gradient_noise3(Vec3 p, uint32_t seed);
// 3D fBm with `octaves` octaves of doubling frequency and amplitude ratio `gain`.
float fbm3(Vec3 p, int octaves, float gain, uint32_t seed);
// 3D Worley noise on a unit lattice: nearest and second-nearest feature distances.
CellHit cellular3(Vec3 p, uint32_t seed);
