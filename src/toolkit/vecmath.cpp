#include "toolkit/vecmath.h"

vec4 vec_cross(const vec4*, const vec4*) {
  return {0, 0, 0, 0};
}
double vec_dot(const vec4*, const vec4*) {
  return 0;
}
void vec_normalize(vec4*) {}
void tri_normal(const void*, const void*, const void*, vec4*) {}
float int_part(float x) {
  return x;
}
float tri_wave(float x) {
  return x;
}
float rhythm_pulse(float) {
  return 0;
}
