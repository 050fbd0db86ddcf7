#include "environment.h"

#include <cmath>

#include "noise.h"

// Angle between unit vectors in degrees, measured along the chord: exact for small angles,
// 2 (114 degrees) for opposite directions, which only flattens the far tails of the halos.
static float angle_between_deg(Vec3 a, Vec3 b) {
  return length(a - b) * (180 / kPi);
}

// Distance to the nearest grid line for floor coordinate x, in floor units.
static float grid_distance(float x, float spacing) {
  float f = x / spacing;
  return std::fabs(f - std::round(f)) * spacing;
}

// The sun, the ring of lamps and the panels seen in direction d.
static Rgb shade_lights(const EnvLook& look, std::span<const LightPanel> panels, Vec3 d) {
  Rgb c{0, 0, 0};
  Vec3 sun_dir = direction_from_angles(look.sun_azimuth, look.sun_elevation);
  float sa = angle_between_deg(d, sun_dir);
  c += look.sun * (smoothstep(look.sun_size_deg, look.sun_size_deg * 0.7f, sa) +
                   0.35f * std::exp(-sa / look.sun_halo_deg));

  if (look.lamp_count > 0) {
    for (int i = 0; i < look.lamp_count; ++i) {
      Vec3 lamp_dir = direction_from_angles(360.0f * i / look.lamp_count + 7, look.lamp_elevation);
      float a = angle_between_deg(d, lamp_dir) / look.lamp_size_deg;
      c += look.lamp * (std::exp(-a * a) + 0.15f * std::exp(-a * 0.5f));
    }
  }

  float azimuth = std::atan2(d.x, d.z) * (180 / kPi);
  float elevation = std::asin(std::clamp(d.y, -1.0f, 1.0f)) * (180 / kPi);
  for (const LightPanel& p : panels) {
    float da = std::remainder(azimuth - p.azimuth, 360.0f) * std::cos(elevation * kPi / 180);
    float de = elevation - p.elevation;
    float r = std::max(std::fabs(da) / p.half_width, std::fabs(de) / p.half_height);
    c += p.colour * smoothstep(1.0f, 1.0f - p.softness, r);
  }

  return c;
}

Rgb shade_environment(const EnvLook& look, std::span<const LightPanel> panels, Vec3 d) {
  float y = d.y;
  Rgb c = y >= 0 ? mix(look.sky_horizon, look.zenith, std::pow(y, 0.6f))
                 : mix(look.ground_horizon, look.nadir, std::pow(-y, 0.5f));
  c += look.horizon_glow * std::exp(-(y / look.horizon_width) * (y / look.horizon_width));

  if (y < -0.01f && look.grid_spacing > 0) {
    // Lines on the floor plane one unit below the eye, fading toward the horizon where they
    // would alias into noise.
    float fx = d.x / -y, fz = d.z / -y;
    float dist =
        std::min(grid_distance(fx, look.grid_spacing), grid_distance(fz, look.grid_spacing));
    float width = look.grid_line * (1 + 2 / -y * 0.05f);
    float line = smoothstep(width, width * 0.3f, dist);
    c += look.grid * (line * smoothstep(0.02f, 0.3f, -y));
  }

  if (y > -0.05f && look.cloud_scale > 0) {
    float n = fbm3(d * look.cloud_scale, 5, 0.55f, look.seed + 7);
    float cover = smoothstep(look.cloud_cover, look.cloud_cover + 0.35f, n);
    c = mix(c, look.cloud * (0.6f + 0.6f * n), cover * smoothstep(-0.05f, 0.2f, y));
  }

  c += shade_lights(look, panels, d);
  if (y < 0 && look.floor_gloss > 0) {
    // The floor is glossy: the lights show mirrored in it, broken up by its unevenness.
    float ripple = 0.6f + 0.4f * fbm3(d * 14.0f, 2, 0.5f, look.seed + 5);
    c += shade_lights(look, panels, {d.x, -y, d.z}) * (look.floor_gloss * ripple);
  }

  if (look.grain > 0) c = c * (1 + look.grain * fbm3(d * 9.0f, 3, 0.5f, look.seed + 3));
  return c;
}

Vec3 panorama_direction(const Panorama& p, float u, float v) {
  float elevation = p.elevation_deg * std::sin(kTwoPi * (v + p.phase));
  return direction_from_angles(p.azimuth_offset_deg + 360 * u, elevation);
}

void render_environment(Image& img, const EnvLook& look, std::span<const LightPanel> panels,
                        const Panorama* pano, float blend_start) {
  auto env = [&](Vec3 d) { return shade_environment(look, panels, d); };
  render_sphere_map(img, env, 3);
  if (!pano) return;
  const int n = 2;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      float w = disc_weight(x, y, img.width, blend_start, 1.0f);
      if (w >= 1) continue;
      Rgb sum{0, 0, 0};
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          sum += env(panorama_direction(*pano, (x + (i + 0.5f) / n) / img.width,
                                        (y + (j + 0.5f) / n) / img.height));
      img.at(x, y) = mix(sum * (1.0f / (n * n)), img.at(x, y), w);
    }
}
