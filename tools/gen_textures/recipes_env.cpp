// Environment maps: the red chrome family, the cold blue room, water caustics and the faceted
// crystal. Each is a look table fed to the sphere-map renderer; the tiling ones (redenvi,
// red2envi, red4envi, blueenvi, crysenvi) continue outside the disc as a seamless panorama
// of the same surrounding, so they can be scaled, scrolled and wrapped.
#include <cmath>

#include "draw.h"
#include "environment.h"
#include "noise.h"
#include "recipes.h"

namespace {

// Shared red palette: the family differs in arrangement and balance, not in hue family.
constexpr Rgb kBlood{0.16f, 0.01f, 0.01f};
constexpr Rgb kDeepRed{0.42f, 0.03f, 0.02f};
constexpr Rgb kRed{0.85f, 0.12f, 0.04f};
constexpr Rgb kOrange{1.0f, 0.45f, 0.10f};
constexpr Rgb kHot{1.0f, 0.86f, 0.62f};
constexpr Rgb kBlack{0, 0, 0};

// redenvi: a red sky over a gridded floor, a low sun and three softboxes.
constexpr EnvLook kRedLook{.zenith = kBlood,
                           .sky_horizon = kOrange * 0.9f,
                           .ground_horizon = kRed * 0.6f,
                           .nadir = kBlood * 0.3f,
                           .horizon_glow = kHot * 0.9f,
                           .horizon_width = 0.035f,
                           .grid = kOrange * 0.8f,
                           .grid_spacing = 1.0f,
                           .grid_line = 0.035f,
                           .cloud = kRed * 0.9f,
                           .cloud_scale = 2.5f,
                           .cloud_cover = 0.05f,
                           .sun = kHot * 2.5f,
                           .sun_azimuth = -35,
                           .sun_elevation = 22,
                           .sun_size_deg = 5,
                           .sun_halo_deg = 12,
                           .lamp = kBlack,
                           .lamp_count = 0,
                           .lamp_elevation = 0,
                           .lamp_size_deg = 1,
                           .grain = 0.12f,
                           .seed = 11,
                           .floor_gloss = 0.3f};
constexpr LightPanel kRedPanels[] = {
    {60, 38, 16, 10, kHot * 1.3f, 0.25f},
    {150, 25, 22, 6, kOrange * 1.2f, 0.4f},
    {-130, 50, 10, 14, kHot * 0.8f, 0.3f},
};
constexpr Panorama kRedPano{-20, 70, 0.25f};

// red2envi: a crimson studio lit by long horizontal strip lights over a dark floor.
constexpr EnvLook kRed2Look{.zenith = Rgb{0.10f, 0.0f, 0.03f},
                            .sky_horizon = Rgb{0.75f, 0.06f, 0.18f},
                            .ground_horizon = Rgb{0.35f, 0.02f, 0.08f},
                            .nadir = kBlack,
                            .horizon_glow = Rgb{1.0f, 0.45f, 0.5f} * 0.7f,
                            .horizon_width = 0.02f,
                            .grid = Rgb{0.9f, 0.2f, 0.35f} * 0.5f,
                            .grid_spacing = 0.5f,
                            .grid_line = 0.02f,
                            .cloud = kBlack,
                            .cloud_scale = 0,
                            .cloud_cover = 0,
                            .sun = Rgb{1.0f, 0.8f, 0.85f} * 1.5f,
                            .sun_azimuth = 100,
                            .sun_elevation = 60,
                            .sun_size_deg = 3,
                            .sun_halo_deg = 8,
                            .lamp = kBlack,
                            .lamp_count = 0,
                            .lamp_elevation = 0,
                            .lamp_size_deg = 1,
                            .grain = 0.1f,
                            .seed = 21,
                            .floor_gloss = 0.25f};
constexpr LightPanel kRed2Panels[] = {
    {0, 12, 170, 1.6f, Rgb{1.0f, 0.55f, 0.6f} * 1.4f, 0.5f},
    {0, 27, 170, 2.2f, Rgb{1.0f, 0.35f, 0.4f} * 1.1f, 0.5f},
    {0, 45, 170, 3.0f, Rgb{0.9f, 0.2f, 0.3f} * 0.9f, 0.5f},
    {-60, 8, 9, 30, Rgb{1.0f, 0.7f, 0.7f} * 0.9f, 0.3f},
    {80, 8, 6, 25, Rgb{1.0f, 0.7f, 0.7f} * 0.7f, 0.3f},
};
constexpr Panorama kRed2Pano{30, 60, 0.25f};

// red3envi: a smoky red room with one small lamp. It is layered additively many times over
// the glow tumble's thin cage, seen from inside, so it is deep but not dark: the struts are
// slender and few and carry the light on their own, so the room is lifted before the clip.
constexpr EnvLook kRed3Look{.zenith = Rgb{0.05f, 0.0f, 0.0f},
                            .sky_horizon = kDeepRed * 1.7f,
                            .ground_horizon = kDeepRed * 0.9f,
                            .nadir = kBlood * 0.3f,
                            .horizon_glow = kRed * 0.75f,
                            .horizon_width = 0.06f,
                            .grid = kRed * 0.7f,
                            .grid_spacing = 1.2f,
                            .grid_line = 0.03f,
                            .cloud = kDeepRed * 1.6f,
                            .cloud_scale = 3.5f,
                            .cloud_cover = -0.1f,
                            .sun = kOrange * 1.6f,
                            .sun_azimuth = 30,
                            .sun_elevation = 40,
                            .sun_size_deg = 3,
                            .sun_halo_deg = 10,
                            .lamp = kBlack,
                            .lamp_count = 0,
                            .lamp_elevation = 0,
                            .lamp_size_deg = 1,
                            .grain = 0.2f,
                            .seed = 31,
                            .floor_gloss = 0.2f};
constexpr LightPanel kRed3Panels[] = {
    {-90, 15, 8, 20, kRed * 0.8f, 0.6f},
    {120, 35, 18, 6, kOrange * 0.7f, 0.5f},
    {-20, 55, 6, 6, kHot * 0.6f, 0.4f},
};

// red4envi: a deep red dusk, smoothly graded from a dark zenith to a glowing horizon, with a
// few small, crisp lights. The icosahedron scene shows this map on every pixel and adds a
// blocky glow of the whole picture over it, so it carries no grid and no large bright shapes:
// broad gradients keep the glow's blocks from showing, and the icosahedron's faces read as
// facets of one graded surrounding.
constexpr EnvLook kRed4Look{.zenith = kBlood * 0.5f,
                            .sky_horizon = kRed * 0.5f,
                            .ground_horizon = kDeepRed * 0.55f,
                            .nadir = kBlood * 0.25f,
                            .horizon_glow = kOrange * 0.45f,
                            .horizon_width = 0.12f,
                            .grid = kBlack,
                            .grid_spacing = 0,
                            .grid_line = 0,
                            .cloud = kDeepRed * 0.5f,
                            .cloud_scale = 1.6f,
                            .cloud_cover = -0.15f,
                            .sun = kHot * 2.2f,
                            .sun_azimuth = 170,
                            .sun_elevation = 28,
                            .sun_size_deg = 2.5f,
                            .sun_halo_deg = 9,
                            .lamp = kHot * 1.4f,
                            .lamp_count = 5,
                            .lamp_elevation = 14,
                            .lamp_size_deg = 1.2f,
                            .grain = 0.05f,
                            .seed = 41,
                            .floor_gloss = 0.15f};
constexpr LightPanel kRed4Panels[] = {
    {40, 45, 2.5f, 1.2f, kHot * 1.2f, 0.2f},
    {-70, 35, 1.8f, 1.8f, kHot * 1.0f, 0.2f},
};
constexpr Panorama kRed4Pano{10, 65, 0.25f};

// red5envi: a dark scarlet arena ringed by golden lamps.
constexpr EnvLook kRed5Look{.zenith = kBlack,
                            .sky_horizon = kDeepRed,
                            .ground_horizon = kRed * 0.7f,
                            .nadir = kBlood,
                            .horizon_glow = kOrange * 0.8f,
                            .horizon_width = 0.03f,
                            .grid = kRed * 0.6f,
                            .grid_spacing = 1.3f,
                            .grid_line = 0.05f,
                            .cloud = kBlack,
                            .cloud_scale = 0,
                            .cloud_cover = 0,
                            .sun = kHot * 1.8f,
                            .sun_azimuth = 0,
                            .sun_elevation = 80,
                            .sun_size_deg = 8,
                            .sun_halo_deg = 20,
                            .lamp = Rgb{1.0f, 0.75f, 0.35f} * 1.6f,
                            .lamp_count = 12,
                            .lamp_elevation = 18,
                            .lamp_size_deg = 3.5f,
                            .grain = 0.12f,
                            .seed = 51,
                            .floor_gloss = 0.3f};
constexpr LightPanel kRed5Panels[] = {
    {0, 45, 180, 1.2f, kOrange * 0.6f, 0.6f},
};

// red6envi: a blazing sunset, the sun on the horizon under banks of cloud. Sky, ground and
// clouds are kept deep so the light sits in the sun, the horizon and the panel, and the sun is
// orange rather than white: the zoom-glow scene adds a blurred copy of this reflection over
// itself, and what faces the camera there should still read as red-hot, not white.
constexpr EnvLook kRed6Look{.zenith = Rgb{0.12f, 0.01f, 0.04f},
                            .sky_horizon = Rgb{0.6f, 0.2f, 0.04f},
                            .ground_horizon = Rgb{0.22f, 0.025f, 0.008f},
                            .nadir = kBlack,
                            .horizon_glow = Rgb{1.0f, 0.5f, 0.22f} * 0.9f,
                            .horizon_width = 0.08f,
                            .grid = kBlack,
                            .grid_spacing = 0,
                            .grid_line = 0,
                            .cloud = Rgb{0.3f, 0.04f, 0.025f},
                            .cloud_scale = 1.8f,
                            .cloud_cover = -0.05f,
                            .sun = Rgb{1.0f, 0.42f, 0.16f} * 1.7f,
                            .sun_azimuth = 10,
                            .sun_elevation = 3,
                            .sun_size_deg = 7,
                            .sun_halo_deg = 18,
                            .lamp = kBlack,
                            .lamp_count = 0,
                            .lamp_elevation = 0,
                            .lamp_size_deg = 1,
                            .grain = 0.1f,
                            .seed = 61};
constexpr LightPanel kRed6Panels[] = {
    {-100, 40, 14, 9, kHot * 0.9f, 0.3f},
};

// blueenvi: a cold blue room, white-blue softboxes, cyan floor grid.
constexpr EnvLook kBlueLook{.zenith = Rgb{0.01f, 0.03f, 0.15f},
                            .sky_horizon = Rgb{0.18f, 0.42f, 0.80f},
                            .ground_horizon = Rgb{0.04f, 0.11f, 0.32f},
                            .nadir = Rgb{0.0f, 0.01f, 0.05f},
                            .horizon_glow = Rgb{0.7f, 0.9f, 1.0f} * 0.8f,
                            .horizon_width = 0.03f,
                            .grid = Rgb{0.3f, 0.8f, 1.0f} * 0.7f,
                            .grid_spacing = 0.8f,
                            .grid_line = 0.03f,
                            .cloud = Rgb{0.3f, 0.45f, 0.8f},
                            .cloud_scale = 2.2f,
                            .cloud_cover = 0.1f,
                            .sun = Rgb{0.85f, 0.95f, 1.0f} * 2.2f,
                            .sun_azimuth = 40,
                            .sun_elevation = 30,
                            .sun_size_deg = 4,
                            .sun_halo_deg = 12,
                            .lamp = kBlack,
                            .lamp_count = 0,
                            .lamp_elevation = 0,
                            .lamp_size_deg = 1,
                            .grain = 0.12f,
                            .seed = 71,
                            .floor_gloss = 0.3f};
constexpr LightPanel kBluePanels[] = {
    {-60, 35, 14, 10, Rgb{0.8f, 0.9f, 1.0f} * 1.2f, 0.25f},
    {140, 20, 20, 5, Rgb{0.4f, 0.7f, 1.0f} * 1.1f, 0.4f},
    {-150, 55, 9, 12, Rgb{0.6f, 0.8f, 1.0f} * 0.8f, 0.3f},
};
constexpr Panorama kBluePano{-40, 70, 0.25f};

// A small four-rayed star with a halo, for the corner redenvi opens on.
void add_star(Image& img, Point c, float size, Rgb colour) {
  add_spot(img, c, size * 0.35f, colour * 1.2f, true);
  add_spot(img, c, size * 1.2f, colour * 0.25f, true);
  LineStyle ray{0.4f, size * 0.12f, 0.8f};
  add_line(img, {c.x - size * 2, c.y}, {c.x + size * 2, c.y}, colour * 0.5f, ray, true);
  add_line(img, {c.x, c.y - size * 2}, {c.x, c.y + size * 2}, colour * 0.5f, ray, true);
}

}  // namespace

void make_redenvi(Image& out) {
  render_environment(out, kRedLook, kRedPanels, &kRedPano, 0.86f);
  // The scene opens on the top-left 9 % blown up, then widens along the diagonal: sparkles.
  add_star(out, {11.5f, 11.5f}, 7, kHot);
  add_star(out, {40, 30}, 4, kOrange);
  add_star(out, {24, 58}, 3, kHot * 0.8f);
  soft_clip(out, 0.8f);
}

void make_red2envi(Image& out) {
  render_environment(out, kRed2Look, kRed2Panels, &kRed2Pano, 0.86f);
  soft_clip(out, 0.8f);
}

void make_red3envi(Image& out) {
  render_environment(out, kRed3Look, kRed3Panels, nullptr, 1);
  scale(out, {1.55f, 1.55f, 1.55f});
  soft_clip(out, 0.8f);
}

void make_red4envi(Image& out) {
  render_environment(out, kRed4Look, kRed4Panels, &kRed4Pano, 0.86f);
  soft_clip(out, 0.8f);
}

void make_red5envi(Image& out) {
  render_environment(out, kRed5Look, kRed5Panels, nullptr, 1);
  soft_clip(out, 0.8f);
}

void make_red6envi(Image& out) {
  render_environment(out, kRed6Look, kRed6Panels, nullptr, 1);
  soft_clip(out, 0.8f);
}

void make_blueenvi(Image& out) {
  render_environment(out, kBlueLook, kBluePanels, &kBluePano, 0.86f);
  soft_clip(out, 0.8f);
}

namespace {

// watenvi: looking up through rippling water. Caustic threads are where neighbouring Worley
// cells meet (F2 - F1 small); a bright sky window sits overhead, light shafts fall below.
// The water itself is deep and dark: it is the backdrop of a scene that adds a glow over
// everything, so the light is in the threads.
struct WaterLook {
  Rgb deep, shallow, caustic, sky;
  float caustic_scale, thread_width;
  float thread_gain, fine_gain, sky_gain, shaft_gain;
  uint32_t seed;
};
constexpr WaterLook kWater{Rgb{0.0f, 0.012f, 0.035f},
                           Rgb{0.01f, 0.08f, 0.13f},
                           Rgb{0.5f, 0.95f, 0.9f},
                           Rgb{0.85f, 1.0f, 1.0f},
                           3.2f,
                           0.07f,
                           0.4f,
                           0.1f,
                           0.3f,
                           0.08f,
                           81};

Rgb shade_water(const WaterLook& w, Vec3 d) {
  float up = d.y;
  Rgb c = mix(w.deep, w.shallow, smoothstep(-0.9f, 0.6f, up));
  // Warp the lookup so threads wobble like refracted light.
  Vec3 p = d * w.caustic_scale;
  Vec3 warp{fbm3(p, 3, 0.5f, w.seed), fbm3(p + Vec3{5.2f, 1.3f, 2.8f}, 3, 0.5f, w.seed),
            fbm3(p + Vec3{1.7f, 9.2f, 4.1f}, 3, 0.5f, w.seed)};
  CellHit h = cellular3(p + warp * 0.6f, w.seed + 5);
  float thread = smoothstep(w.thread_width, 0.0f, h.f2 - h.f1);
  CellHit fine = cellular3(p * 2.3f + warp, w.seed + 9);
  float thread2 = smoothstep(w.thread_width * 0.8f, 0.0f, fine.f2 - fine.f1);
  c += w.caustic * (w.thread_gain * thread + w.fine_gain * thread2) *
       (0.4f + 0.6f * smoothstep(-0.6f, 0.8f, up));
  // The sky window (Snell's cone) overhead and a few light shafts.
  c += w.sky * (w.sky_gain * smoothstep(0.88f, 0.98f, up));
  float az = std::atan2(d.x, d.z);
  float shafts = std::pow(0.5f + 0.5f * std::sin(az * 7 + 2 * fbm3(d * 2.0f, 2, 0.5f, w.seed)), 6);
  c += w.caustic * (w.shaft_gain * shafts * smoothstep(-0.2f, 0.7f, up));
  return c;
}

// crysenvi: a glassy surrounding broken into flat facets. Each Worley cell of the direction
// sphere shows one flat tint taken at its own position in a night sky of violet and electric
// blue, and the facet edges catch blue lines. Deep tints: the closing scene adds the map over
// itself and its glow, the spiked mesh over 276 bars at once.
struct CrystalLook {
  Rgb low, mid, high, edge;
  float facet_scale, edge_width;
  uint32_t seed;
};
constexpr CrystalLook kCrystal{Rgb{0.06f, 0.02f, 0.17f},
                               Rgb{0.03f, 0.16f, 0.3f},
                               Rgb{0.25f, 0.12f, 0.36f},
                               Rgb{0.42f, 0.58f, 0.8f},
                               3.0f,
                               0.06f,
                               91};
constexpr Panorama kCrystalPano{0, 70, 0.25f};

Rgb shade_crystal(const CrystalLook& k, Vec3 d) {
  CellHit h = cellular3(d * k.facet_scale, k.seed);
  float a = hash_unit(int32_t(h.id & 0xffff), int32_t(h.id >> 16), 0, k.seed);
  float b = hash_unit(int32_t(h.id & 0xffff), int32_t(h.id >> 16), 1, k.seed);
  // Tint from elevation, varied per facet; a gentle gradient inside the facet reads as glass.
  float level = clamp01(0.5f + 0.45f * d.y + 0.35f * (a - 0.5f));
  Rgb stops[] = {k.low, k.mid, k.high};
  Rgb c = ramp(stops, 3, level) * (0.75f + 0.35f * b);
  c = c * (0.9f + 0.25f * smoothstep(0.0f, 0.6f, h.f1));
  // Glass darkens toward grazing angles: the facets facing the viewer carry the tint.
  c = c * (0.3f + 0.7f * smoothstep(0.2f, 0.95f, d.z));
  c += k.edge * (0.3f * smoothstep(k.edge_width, 0.0f, h.f2 - h.f1));
  return c;
}

}  // namespace

void make_watenvi(Image& out) {
  render_sphere_map(
      out, [](Vec3 d) { return shade_water(kWater, d); }, 3);
  soft_clip(out, 0.8f);
}

namespace {

// The frame tunnel multiplies its rings by the region [0.5, 0.5 + g]^2 of the map, g about 0.1
// (0.117 as the rings begin to fade), seen through two to four rings at once: that window is
// clear, light glass (about 0.8-0.9 a channel, cool), broken into small facets of slightly
// different tint, so the rings read as tinted, darkening panes over the picture behind them.
// The window is kept to that square: the closing scene adds the same map, unscaled, over
// itself, where the window shows on facets that face the viewer.
struct GlassWindow {
  float from, to;   // texture s and t range of the window
  float fade;       // width of its soft edge, texture units, inside the range
  Rgb tint;         // the clear glass
  float facet_low;  // darkest facet, relative to the tint
  int cells;        // facets across one texture width
  float edge_gain;  // facet edges, lighter
  uint32_t seed;
};
constexpr GlassWindow kGlassWindow{0.5f, 0.62f, 0.006f, Rgb{0.83f, 0.92f, 0.97f},
                                   0.9f, 40,    0.05f,  93};

void paint_glass_window(Image& out, const GlassWindow& w) {
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const float s = (x + 0.5f) / out.width, t = (y + 0.5f) / out.height;
      auto inside = [&](float v) {
        return smoothstep(w.from - w.fade, w.from, v) * (1 - smoothstep(w.to, w.to + w.fade, v));
      };
      const float weight = inside(s) * inside(t);
      if (weight <= 0) continue;
      CellHit h = cellular2(s, t, w.cells, w.seed);
      const float a = hash_unit(int32_t(h.id & 0xffff), int32_t(h.id >> 16), 0, w.seed);
      const float b = hash_unit(int32_t(h.id & 0xffff), int32_t(h.id >> 16), 1, w.seed);
      Rgb glass = w.tint * (w.facet_low + (1 - w.facet_low) * a);
      glass = glass * Rgb{1 - 0.04f * b, 1, 1 - 0.03f * (1 - b)};
      glass += Rgb{1, 1, 1} * (w.edge_gain * smoothstep(0.08f, 0.0f, h.f2 - h.f1));
      out.at(x, y) = mix(out.at(x, y), glass, weight);
    }
}

}  // namespace

void make_crysenvi(Image& out) {
  auto env = [](Vec3 d) { return shade_crystal(kCrystal, d); };
  render_sphere_map(out, env, 3);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      float w = disc_weight(x, y, out.width, 0.86f, 1.0f);
      if (w >= 1) continue;
      Rgb sum{0, 0, 0};
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
          sum += env(panorama_direction(kCrystalPano, (x + 0.25f + 0.5f * i) / out.width,
                                        (y + 0.25f + 0.5f * j) / out.height));
      out.at(x, y) = mix(sum * 0.25f, out.at(x, y), w);
    }
  soft_clip(out, 0.85f);
  paint_glass_window(out, kGlassWindow);
}
