/*
 * Every pattern here starts from one integer hash of lattice coordinates and a seed, so no tables
 * or shared state are needed and calls may run on several threads. Gradient noise hashes the
 * corners around a point into directions and blends their contributions, and the fractal sums
 * layer it at doubling frequency. Cellular noise hashes each cell into a jittered feature point
 * and keeps the two nearest distances. The 2D versions wrap lattice coordinates before hashing,
 * which makes them tile; the 3D versions do not wrap.
 */
#include "noise.h"

#include <cmath>

uint32_t hash4(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  // Murmur3-style finaliser over a running combination of the inputs.
  uint32_t h = seed * 0x9E3779B9u + 0x7F4A7C15u;
  // Rotating and multiplying between inputs makes their order count, so (1, 2, 0) and (2, 1, 0)
  // follow different paths. Negative coordinates convert to unsigned modulo 2^32, which is well
  // defined.
  for (uint32_t k : {uint32_t(x), uint32_t(y), uint32_t(z)}) {
    k *= 0xCC9E2D51u;
    k = (k << 15) | (k >> 17);
    k *= 0x1B873593u;
    h ^= k;
    h = (h << 13) | (h >> 19);
    h = h * 5 + 0xE6546B64u;
  }
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

float hash_unit(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  // A float holds 24 bits exactly, so the low 8 are dropped. The largest result is 16777215 /
  // 16777216, whereas converting all 32 bits could round up to 1.
  return float(hash4(x, y, z, seed) >> 8) * (1.0f / 16777216.0f);
}

static float fade(float t) {
  // Runs from 0 to 1 with zero first and second derivatives at both ends, which hides the lattice
  // lines where cells meet.
  return t * t * t * (t * (t * 6 - 15) + 10);
}
static int wrap(int i, int n) {
  return ((i % n) + n) % n;
}

// Unit gradient for a lattice point: one of 16 evenly spaced directions.
static float grad2(int ix, int iy, uint32_t seed, float dx, float dy) {
  // The low four hash bits choose the direction: 4 gives a quarter turn, so the result is just dy.
  float a = float(hash4(ix, iy, 0, seed) & 15) * (kTwoPi / 16);
  return std::cos(a) * dx + std::sin(a) * dy;
}

float gradient_noise2(float x, float y, int period, uint32_t seed) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Only the hashed corners wrap; the offsets keep the local fraction. With period 4 and x = 3.5
  // the corners are 3 and 0, so the right edge meets the left.
  int xa = wrap(x0, period), xb = wrap(x0 + 1, period);
  int ya = wrap(y0, period), yb = wrap(y0 + 1, period);
  float n00 = grad2(xa, ya, seed, fx, fy), n10 = grad2(xb, ya, seed, fx - 1, fy);
  float n01 = grad2(xa, yb, seed, fx, fy - 1), n11 = grad2(xb, yb, seed, fx - 1, fy - 1);
  float u = fade(fx), v = fade(fy);
  // Scale so the typical range is about -1..1 (raw 2D gradient noise peaks near 0.7).
  return 1.4f * mix(mix(n00, n10, u), mix(n01, n11, u), v);
}

float fbm2(float u, float v, const Fbm& f) {
  float sum = 0, amp = 1, total = 0;
  int cells = f.cells;
  for (int o = 0; o < f.octaves; ++o) {
    // Doubling keeps cells a whole number, so each octave still repeats over the tile. The seed
    // step gives each octave its own lattice, which stops their zero points from sharing
    // gradients.
    sum += amp * gradient_noise2(u * cells, v * cells, cells, f.seed + 101u * o);
    total += amp;
    amp *= f.gain;
    cells *= 2;
  }
  // Dividing by the summed amplitudes keeps the range independent of the octave count: gain 0.5
  // with three octaves divides by 1.75. At least one octave is needed.
  return sum / total;
}

float ridged2(float u, float v, const Fbm& f) {
  float sum = 0, amp = 1, total = 0;
  int cells = f.cells;
  for (int o = 0; o < f.octaves; ++o) {
    float n = 1 - std::fabs(gradient_noise2(u * cells, v * cells, cells, f.seed + 101u * o));
    // Squaring narrows the ridges: noise 0 stays at 1, while noise 0.5 falls to 0.25.
    sum += amp * n * n;
    total += amp;
    amp *= f.gain;
    cells *= 2;
  }
  return sum / total;
}

CellHit cellular2(float u, float v, int cells, uint32_t seed) {
  float x = u * cells, y = v * cells;
  int cx = int(std::floor(x)), cy = int(std::floor(y));
  CellHit hit{1e9f, 1e9f, 0, 0, 0};
  // The cell's own feature can be up to 1.41 away, farther than the edge of a 3 x 3 block may be.
  // Two rings cover everything within distance 2.
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      int gx = cx + i, gy = cy + j;
      // Hashing the wrapped cell but placing the feature at the unwrapped one makes border cells
      // see the opposite edge's features at their true distance. The third hash argument, 1 to 3,
      // separates x jitter, y jitter and id.
      int wx = wrap(gx, cells), wy = wrap(gy, cells);
      float fx = gx + hash_unit(wx, wy, 1, seed), fy = gy + hash_unit(wx, wy, 2, seed);
      float d = std::hypot(fx - x, fy - y);
      if (d < hit.f1) {
        // The old nearest becomes second before f1 is overwritten.
        hit.f2 = hit.f1;
        hit.f1 = d;
        hit.id = hash4(wx, wy, 3, seed);
        hit.px = fx / cells;
        hit.py = fy / cells;
      } else if (d < hit.f2) {
        hit.f2 = d;
      }
    }
  return hit;
}

// Gradient for a 3D lattice point: one of the 12 cube-edge directions.
static float grad3(int ix, int iy, int iz, uint32_t seed, float dx, float dy, float dz) {
  // These directions have two components of ±1 and one of 0, so each dot product is a single sum
  // or difference.
  switch (hash4(ix, iy, iz, seed) % 12) {
    case 0:
      return dx + dy;
    case 1:
      return -dx + dy;
    case 2:
      return dx - dy;
    case 3:
      return -dx - dy;
    case 4:
      return dx + dz;
    case 5:
      return -dx + dz;
    case 6:
      return dx - dz;
    case 7:
      return -dx - dz;
    case 8:
      return dy + dz;
    case 9:
      return -dy + dz;
    case 10:
      return dy - dz;
    default:
      return -dy - dz;
  }
}

float gradient_noise3(Vec3 p, uint32_t seed) {
  int x0 = int(std::floor(p.x)), y0 = int(std::floor(p.y)), z0 = int(std::floor(p.z));
  float fx = p.x - x0, fy = p.y - y0, fz = p.z - z0;
  float u = fade(fx), v = fade(fy), w = fade(fz);
  // Indexed [z][y][x]; the blends below collapse x first, then y, then z.
  float n[2][2][2];
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        n[k][j][i] = grad3(x0 + i, y0 + j, z0 + k, seed, fx - i, fy - j, fz - k);
  float a = mix(mix(n[0][0][0], n[0][0][1], u), mix(n[0][1][0], n[0][1][1], u), v);
  float b = mix(mix(n[1][0][0], n[1][0][1], u), mix(n[1][1][0], n[1][1][1], u), v);
  return 0.9f * mix(a, b, w);
}

float fbm3(Vec3 p, int octaves, float gain, uint32_t seed) {
  float sum = 0, amp = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * gradient_noise3(p, seed + 101u * o);
    total += amp;
    amp *= gain;
    // Doubling the position halves the feature size for the next octave.
    p = p * 2.0f;
  }
  return sum / total;
}

CellHit cellular3(Vec3 p, uint32_t seed) {
  int cx = int(std::floor(p.x)), cy = int(std::floor(p.y)), cz = int(std::floor(p.z));
  // The id is filled in below, but px and py stay 0 in the 3D version.
  CellHit hit{1e9f, 1e9f, 0, 0, 0};
  for (int k = -1; k <= 1; ++k)
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        int gx = cx + i, gy = cy + j, gz = cz + k;
        // Jitter on the three axes and the id use seed to seed + 3, so callers wanting unrelated
        // patterns should space their seeds at least 4 apart.
        Vec3 f{gx + hash_unit(gx, gy, gz, seed), gy + hash_unit(gx, gy, gz, seed + 1),
               gz + hash_unit(gx, gy, gz, seed + 2)};
        float d = length(f - p);
        if (d < hit.f1) {
          hit.f2 = hit.f1;
          hit.f1 = d;
          hit.id = hash4(gx, gy, gz, seed + 3);
        } else if (d < hit.f2) {
          hit.f2 = d;
        }
      }
  return hit;
}
