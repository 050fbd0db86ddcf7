// The program's own random generator, the noise and plasma images and their lookup tables.
#pragma once
#include <cstdint>

// One 256x256 RGB image (196608 bytes) shared by the noise and plasma generators: used as a
// 128x128 image (first 49152 bytes) for noise or as the whole 256x256 for plasma.
extern unsigned char image_scratch[256 * 256 * 3];

// Lookup tables filled by build_tables and read by render_plasma.
extern std::uint16_t radial_field[256 * 256];  // row-major, element (i, j) at i*256 + j
extern std::uint16_t sine_table[4096];         // 32768 + 32767 cos(2 pi k / 4096)

int clamp_u8(int v);   // 0..255
int clamp_u16(int v);  // 0..65535
// Multiplicative generator, never reseeded; returns 0..32767.
int lcg_next();
// The side of the noise images in image_scratch (and of noise_texture).
inline constexpr int noise_side = 128;
// Fills the 128x128 image in image_scratch with grey noise, darker for larger darkness
// (0.5 leaves the base noise, 0 is white, 1 is black). Advances lcg_next 16384 times.
void fill_noise(float darkness);
// Fills radial_field (with the diagonal wave's phase) and sine_table.
void build_tables(float phase);
// Overwrites the 256x256 RGB buffer with the grey interference image for time t (patterns).
void render_plasma(unsigned char* buffer, float t);
