// A parametric lit surrounding for the chrome-like environment maps: sky and ground gradients
// meeting at a glowing horizon, a perspective floor grid, fBm clouds, a sun, rectangular
// light panels and a ring of lamps. Looks are plain tables of these numbers.
#pragma once

#include <cstdint>
#include <span>

#include "sphere_map.h"

// A soft-edged rectangle of light in angle space (degrees).
struct LightPanel {
  float azimuth, elevation;  // centre; azimuth 0 faces the viewer (+z), 90 is +x
  float half_width, half_height;
  Rgb colour;
  float softness;  // fraction of the half-size over which the edge fades
};

struct EnvLook {
  Rgb zenith, sky_horizon, ground_horizon, nadir;
  Rgb horizon_glow;
  float horizon_width;  // in units of direction y
  Rgb grid;             // floor grid lines (black: none)
  float grid_spacing;   // floor units, the floor lies one unit below the eye
  float grid_line;      // line half-width, floor units
  Rgb cloud;            // cloud colour (black: none)
  float cloud_scale, cloud_cover;
  Rgb sun;
  float sun_azimuth, sun_elevation, sun_size_deg, sun_halo_deg;
  Rgb lamp;  // ring of lamps (black: none)
  int lamp_count;
  float lamp_elevation, lamp_size_deg;
  float grain;  // relative brightness modulation by fine 3D noise
  uint32_t seed;
  float floor_gloss = 0;  // strength of the lights' mirror image in the floor
};

// Radiance of the surrounding in direction d (unit, y up), panels added on top.
Rgb shade_environment(const EnvLook& look, std::span<const LightPanel> panels, Vec3 d);

// A tileable "unrolled" view of an environment for the area outside the sphere-map disc:
// azimuth runs once around per tile width and elevation swings as
// elevation_deg * sin(2 pi (v + phase)), so the picture repeats seamlessly in both directions.
struct Panorama {
  float azimuth_offset_deg;
  float elevation_deg;
  float phase;
};
Vec3 panorama_direction(const Panorama& p, float u, float v);

// Renders the look as a sphere map; with `pano` non-null the area outside the disc (from
// radius `blend_start` of the disc on) blends into the seamless panorama, so the file tiles.
void render_environment(Image& img, const EnvLook& look, std::span<const LightPanel> panels,
                        const Panorama* pano, float blend_start);
