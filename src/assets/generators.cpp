#include "assets/generators.h"

unsigned char image_scratch[256 * 256 * 3];
std::uint16_t radial_field[256 * 256];
std::uint16_t sine_table[4096];

int clamp_u8(int v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}
int clamp_u16(int v) {
  return v < 0 ? 0 : v > 65535 ? 65535 : v;
}
int lcg_next() {
  return 0;
}
void fill_noise(float) {}
void build_tables(float) {}
void render_plasma(unsigned char*, float) {}
