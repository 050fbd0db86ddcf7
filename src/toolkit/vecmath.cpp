// Vector records and the beat-locked time curves. Arithmetic is done in double and rounded to
// float where a value is stored or returned.
#include "toolkit/vecmath.h"

#include <cmath>

vec4 vec_cross(const vec4* a, const vec4* b) {
  const double ax = a->x, ay = a->y, az = a->z;
  const double bx = b->x, by = b->y, bz = b->z;
  return {float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx), 0.0f};
}

double vec_dot(const vec4* a, const vec4* b) {
  return double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
}

// s = 1 / |v| in float, then each component times s. A vector whose scale is not finite
// (zero, denormal-small, infinite or NaN components) becomes the zero vector instead of NaN.
void vec_normalize(vec4* v) {
  const double length_squared = vec_dot(v, v);
  const float s = float(1.0 / std::sqrt(length_squared));
  v->w = 0.0f;
  const float x = v->x * s, y = v->y * s, z = v->z * s;
  if (!std::isfinite(s) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    v->x = v->y = v->z = 0.0f;
    return;
  }
  v->x = x;
  v->y = y;
  v->z = z;
}

// (p2 - p0) x (p1 - p0), formed in double and stored once, then normalised.
void tri_normal(const void* p0, const void* p1, const void* p2, vec4* out) {
  const float* a = static_cast<const float*>(p0);
  const float* b = static_cast<const float*>(p1);
  const float* c = static_cast<const float*>(p2);
  const double ux = double(c[0]) - a[0], uy = double(c[1]) - a[1], uz = double(c[2]) - a[2];
  const double vx = double(b[0]) - a[0], vy = double(b[1]) - a[1], vz = double(b[2]) - a[2];
  out->x = float(uy * vz - uz * vy);
  out->y = float(uz * vx - ux * vz);
  out->z = float(ux * vy - uy * vx);
  out->w = 0.0f;
  vec_normalize(out);
}

// fmod(d, period) for a finite d converted from a float and a power-of-two period (1, 2, 16):
// the scaling, the truncation, the product and the difference are all exact for such d, and
// copysign keeps fmod's signed zero. About three times faster than fmod, same value for every
// finite float; infinities and NaN go through fmod.
static double wrap_float(double d, double period, double inverse) {
  if (!std::isfinite(d)) return std::fmod(d, period);
  return std::copysign(d - period * std::trunc(d * inverse), d);
}

float int_part(float x) {
  return float(double(x) - wrap_float(double(x), 1.0, 1.0));
}

float tri_wave(float x) {
  const float m = float(wrap_float(double(x), 2.0, 0.5));
  return m > 1.0f ? 2.0f - m : m;
}

// 64 steps per pattern; steps 0, 6, 10 and 13 of each 16 start at 1 and fall linearly to 0.
float rhythm_pulse(float x) {
  static constexpr int pattern[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0};
  const float u = x * 64.0f;
  if (!std::isfinite(u)) return 0.0f;
  // The step's integer part taken modulo 16 first, so huge times cannot overflow an int.
  const int step = int(wrap_float(double(int_part(u)), 16.0, 0.0625)) & 15;
  const float f = float(wrap_float(double(u), 1.0, 1.0));
  return float((1.0 - double(f)) * pattern[step]);
}
