// The noise and plasma generators, the program's own random generator and the two lookup
// tables behind the plasma. Per-pixel work is table look-ups, integer adds, shifts and masks;
// every float-to-int conversion truncates toward zero.
#include "assets/generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

unsigned char image_scratch[256 * 256 * 3];
std::uint16_t radial_field[256 * 256];  // written once by build_tables
std::uint16_t sine_table[4096];         // written once by build_tables

// Generator state: multiplied on every lcg_next, never reseeded.
static std::uint32_t lcg_state = 0x71947387u;

int clamp_u8(int v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

int clamp_u16(int v) {
  return v < 0 ? 0 : v > 65535 ? 65535 : v;
}

// state = state * 0x81928563 mod 2^32; returns its top 15 bits (0..32767).
int lcg_next() {
  lcg_state *= 0x81928563u;
  return int(lcg_state >> 17);
}

// Base grey: a quarter black, a quarter 0..252 in steps of 4, half white; then shifted by
// (0.5 - darkness) * 512 grey levels. The base takes only 256 values (64 are distinct), so the
// shifted grey of each is worked out once per call; the generator state stays in a register for
// the loop (the byte stores could alias the static) and is written back once.
void fill_noise(float darkness) {
  const double shift = (0.5 - double(darkness)) * 512.0;
  unsigned char grey_of[256];
  for (int r = 0; r < 256; ++r) {
    const int base = clamp_u8(r * 4 - 256);
    // Clamped before the conversion, which is then clamp_u8(truncate(...)) for any darkness.
    const double value = base + shift;
    grey_of[r] = static_cast<unsigned char>(!(value > 0.0) ? 0 : value >= 255.0 ? 255 : int(value));
  }
  std::uint32_t state = lcg_state;
  for (int k = 0; k < noise_side * noise_side; ++k) {
    state *= 0x81928563u;
    const unsigned char grey = grey_of[state >> 24];  // (top 15 bits) >> 7
    image_scratch[3 * k] = image_scratch[3 * k + 1] = image_scratch[3 * k + 2] = grey;
  }
  lcg_state = state;
}

// radial_field: a peak of 65535 at (128, 128) falling by 300 per pixel, crossed by a diagonal
// wave of period 100 pixels (shifted by phase), a vertical wave of period 300 rows and a
// horizontal wave of period 320 columns. sine_table: 32768 + 32767 cos(2 pi k / 4096), 1..65535.
void build_tables(float phase) {
  // Each wave depends on one of i + j, i or j only: worked out once per value, with the same
  // expressions, and summed in the same order as per pixel.
  double diagonal[511], vertical[256], horizontal[256];
  for (int s = 0; s < 511; ++s)
    diagonal[s] = 4096.0 + 4096.0 * std::sin(s * 0.06283185307179587 + phase);
  for (int i = 0; i < 256; ++i) {
    vertical[i] = 4096.0 + 4096.0 * std::sin(i * 0.020943951023931956);
    horizontal[i] = 2048.0 + 2048.0 * std::sin(i * 0.019634954084936207);
  }
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) {
      const double di = 128 - i, dj = 128 - j;
      const double value = 65535.0 - 300.0 * std::sqrt(dj * dj + di * di) - diagonal[i + j] -
                           vertical[i] + horizontal[j];
      radial_field[i * 256 + j] = static_cast<std::uint16_t>(clamp_u16(int(value)));
    }
  for (int k = 0; k < 4096; ++k)
    sine_table[k] = static_cast<std::uint16_t>(
        int(32768.0 + 32767.0 * std::sin(k * 0.0015339807878856412 + 1.5707963267948966)));
}

static int sine_at(std::int32_t k) {
  return sine_table[k & 0xFFF];
}

// Two's-complement negation that wraps instead of overflowing at INT32_MIN.
static std::int32_t negate(std::int32_t v) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

// truncate(t * 262144) wrapped to 32 bits. The remainder modulo 2^32 is exact, so this equals
// the 64-bit conversion wherever that is defined and stays defined for any float.
static std::int32_t plasma_scroll(float t) {
  const double scaled = double(t) * 262144.0;
  if (!std::isfinite(scaled)) return 0;
  const double wrapped = std::fmod(scaled, 4294967296.0);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped)));
}

// The radial field minus an eighth of three sine-of-sine interference terms that scroll with
// t (patterns), stretched by 1.5 around 16384, lifted by the beat brightness K, reduced to 8 bits.
// K is 1 before t = 2; from then on it jumps to 32768 every eighth of a pattern and sinks along
// 2 - r^3 towards 16384.
void render_plasma(unsigned char* buffer, float t) {
  const std::int32_t p = plasma_scroll(t);
  const std::int32_t q = std::int32_t(32768.0 * std::sin(double(t) * 4.0 * 1.573));
  std::int32_t k = 1;
  if (t >= 2.0f) {
    const double r = std::fmod(double(t) * 8.0 + 0.5, 1.0);
    k = std::int32_t((2.0 - r * r * r) * 16384.0);
  }
  const std::int32_t neg_p = negate(p), neg_q = negate(q);
  // The inner look-ups depend on the column only; the sine table is repeated once so that an
  // index of two 12-bit parts needs no mask.
  static std::uint16_t sine_twice[8192];
  for (int i = 0; i < 4096; ++i) sine_twice[i] = sine_twice[i + 4096] = sine_table[i];
  unsigned inner_a[256], inner_b[256], inner_c[256];
  for (std::int32_t x = 0; x < 256; ++x) {
    inner_a[x] = sine_at(15 * x + (neg_p >> 7)) & 0xFFF;
    inner_b[x] = sine_at(30 * x + (q >> 8)) & 0xFFF;
    inner_c[x] = sine_at(22 * x + (neg_q >> 9)) & 0xFFF;
  }
  // h = truncate((v - 16384) * 1.5 + k) clamped to 16 bits, then h >> 7 clamped to 8 bits.
  // (v - 16384) * 1.5 + k is (3v - 49152 + 2k) / 2 exactly; truncation and the clamp at 0 make
  // every negative numerator 0, and for the rest (n / 2) >> 7 == n >> 8, so the grey is
  // clamp_u8((3v + lift) >> 8) with the arithmetic shift.
  // (k is far below -2^20 only for an infinite t; every grey is 0 then, as before.)
  const int lift = 2 * std::max(k, std::int32_t(-(1 << 20))) - 49152;
  for (std::int32_t y = 0; y < 256; ++y) {
    const unsigned m = sine_at(25 * y + (neg_q >> 6)) & 0xFFF;
    const unsigned o = sine_at(22 * y + (neg_p >> 6)) & 0xFFF;
    const unsigned n = sine_at(15 * y + (q >> 7)) & 0xFFF;
    const std::uint16_t* field = &radial_field[y * 256];
    // The dependent look-ups first, then the arithmetic on the whole row (which vectorises).
    int sum[256];
    for (int x = 0; x < 256; ++x)
      sum[x] = sine_twice[inner_a[x] + m] + sine_twice[inner_b[x] + o] + sine_twice[inner_c[x] + n];
    unsigned char row[256];
    for (int x = 0; x < 256; ++x) {
      int v = field[x] - (sum[x] >> 3);
      if (v < 0) v = 0;
      row[x] = static_cast<unsigned char>(clamp_u8((3 * v + lift) >> 8));
    }
    // Four equal bytes per pixel, each store's last byte overwritten by the next pixel; the
    // row's last pixel is stored bytewise so nothing is written past the image.
    unsigned char* out = &buffer[y * 256 * 3];
    for (int x = 0; x < 255; ++x) {
      const std::uint32_t grey4 = row[x] * 0x01010101u;
      std::memcpy(out + 3 * x, &grey4, 4);
    }
    out[765] = out[766] = out[767] = row[255];
  }
}
