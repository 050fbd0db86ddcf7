// Small vector operations and the time curves that keep animation on the beat.
#pragma once

// Four floats; only x, y, z carry meaning and every operation here sets w to 0.
struct vec4 {
  float x, y, z, w;
};

vec4 vec_cross(const vec4* a, const vec4* b);
double vec_dot(const vec4* a, const vec4* b);
// Scales v to unit length in place; a vector with no finite scale (zero, denormal-small,
// infinite or NaN components) becomes the zero vector.
void vec_normalize(vec4* v);
// Unit normal of the clockwise triangle p0, p1, p2: normalize((p2 - p0) x (p1 - p0)).
// Accepts any records whose first three floats are x, y, z.
void tri_normal(const void* p0, const void* p1, const void* p2, vec4* out);

// x truncated toward zero.
float int_part(float x);
// Triangle wave of period 2 for x >= 0: 0 at even x, 1 at odd x. For negative x the result is
// fmod(x, 2) itself, in (-2, 0]: no triangle, and x unchanged between -2 and 0.
float tri_wave(float x);
// Decaying pulse on steps 0, 6, 10 and 13 of a 16-step rhythm, 64 steps per pattern.
float rhythm_pulse(float x);
