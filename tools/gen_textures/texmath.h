// Small value types for the texture generators: linear RGB colours, 3D directions and the
// scalar helpers every recipe uses.
#pragma once

#include <algorithm>
#include <cmath>

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Linear colour, nominally 0..1 per channel; intermediate values may exceed 1.
struct Rgb {
  float r, g, b;
};

constexpr Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
constexpr Rgb operator-(Rgb a, Rgb b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
constexpr Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}
constexpr Rgb operator*(Rgb a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
constexpr Rgb operator*(float k, Rgb a) {
  return a * k;
}
constexpr Rgb& operator+=(Rgb& a, Rgb b) {
  return a = a + b;
}

struct Vec3 {
  float x, y, z;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator*(Vec3 a, float k) {
  return {a.x * k, a.y * k, a.z * k};
}
constexpr float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float length(Vec3 a) {
  return std::sqrt(dot(a, a));
}
inline Vec3 normalize(Vec3 a) {
  float l = length(a);
  return l > 0 ? a * (1.0f / l) : Vec3{0, 0, 0};
}

inline float clamp01(float x) {
  return std::clamp(x, 0.0f, 1.0f);
}
inline float mix(float a, float b, float t) {
  return a + (b - a) * t;
}
inline Rgb mix(Rgb a, Rgb b, float t) {
  return a + (b - a) * t;
}
// Hermite step: 0 at or below e0, 1 at or above e1 (e0 > e1 gives the falling step).
inline float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline float luminance(Rgb c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// Unit direction from azimuth (degrees, 0 = toward the viewer +z, 90 = +x) and elevation
// (degrees above the horizon, +y up).
inline Vec3 direction_from_angles(float azimuth_deg, float elevation_deg) {
  float a = azimuth_deg * kPi / 180, e = elevation_deg * kPi / 180;
  return {std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)};
}

// Piecewise-linear colour ramp through n evenly spaced stops; t clamped to 0..1.
inline Rgb ramp(const Rgb* stops, int n, float t) {
  float x = clamp01(t) * (n - 1);
  int i = std::min(int(x), n - 2);
  return mix(stops[i], stops[i + 1], x - i);
}
