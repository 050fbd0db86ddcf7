#include "sphere_map.h"

#include <cmath>

Vec3 sphere_map_direction(float s, float t) {
  // (X, Y, nz) is the normal of the mirror sphere at this point of the disc; the reflection
  // of the view vector (0, 0, -1) about it is r = 2 nz n - (0, 0, 1).
  float x = 2 * s - 1, y = 2 * t - 1;
  float r2 = x * x + y * y;
  const float rim = 0.9995f;
  if (r2 > rim * rim) {
    float k = rim / std::sqrt(r2);
    x *= k;
    y *= k;
    r2 = rim * rim;
  }
  float nz = std::sqrt(1 - r2);
  return normalize({2 * nz * x, 2 * nz * y, 2 * nz * nz - 1});
}

void sphere_map_coords(Vec3 r, float* s, float* t) {
  Vec3 n = normalize({r.x, r.y, r.z + 1});
  *s = 0.5f + 0.5f * n.x;
  *t = 0.5f + 0.5f * n.y;
}

void render_sphere_map(Image& img, const EnvironmentFn& env, int rim_samples) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // The rim squeezes half the sphere into a thin ring: sample it densely, the rest 2 x 2.
      float dx = (x + 0.5f) / img.width - 0.5f, dy = (y + 0.5f) / img.height - 0.5f;
      int n = 4 * (dx * dx + dy * dy) > 0.7f * 0.7f ? rim_samples : std::min(rim_samples, 2);
      Rgb sum{0, 0, 0};
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          float s = (x + (i + 0.5f) / n) / img.width;
          float t = (y + (j + 0.5f) / n) / img.height;
          sum += env(sphere_map_direction(s, t));
        }
      img.at(x, y) = sum * (1.0f / float(n * n));
    }
}

float disc_weight(int x, int y, int size, float inner, float outer) {
  float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
  float r = 2 * std::sqrt(dx * dx + dy * dy);
  return smoothstep(outer, inner, r);
}
