// Pictures: the emblem, the profile drawn in lines of light, the bright picture of sound and
// the closing seascape. The full-screen ones are authored at 640 x 480 (the screen's shape)
// and reduced to the square file; the scenes stretch them back to 4:3.
#include <cmath>
#include <vector>

#include "draw.h"
#include "noise.h"
#include "recipes.h"
#include "text.h"

namespace {
constexpr int kScreenW = 640, kScreenH = 480;
constexpr Rgb kWhite{1, 1, 1};

// Vertical gradient through n stops, top to bottom.
void fill_vertical(Image& img, const Rgb* stops, int n) {
  for (int y = 0; y < img.height; ++y) {
    Rgb c = ramp(stops, n, (y + 0.5f) / img.height);
    for (int x = 0; x < img.width; ++x) img.at(x, y) = c;
  }
}

// The logotype: "LUMATIDE" in the display face, widely tracked, as the title band sets it.
constexpr const char* kDisplayFace = "DejaVuSansCondensed-Bold.ttf";
constexpr float kLogoTracking = 0.12f;  // em

void add_text_centred(Image& img, const char* font_file, const char* text, float em, float cx,
                      float baseline, Rgb colour, float tracking = 0) {
  Font font(font_file);
  TextMask m = render_text(font, text, {em, 1, 1, tracking * em});
  stamp(img, m.coverage, int(std::lround(cx - m.coverage.width / 2.0f)),
        int(std::lround(baseline)) + m.ink_top, colour, false);
}
}  // namespace

// ---------------------------------------------------------------- lumavihr: emblem

namespace {
struct Emblem {
  float ring_radius;  // texels at 256
  int wave_lines;
  float wave_amplitude, wave_spacing;
  Rgb ring, wave_crest, wave_deep, sun;
};
constexpr Emblem kEmblem{100,
                         7,
                         18,
                         8,
                         {1.0f, 0.55f, 0.15f},
                         {0.85f, 0.97f, 1.0f},
                         {0.1f, 0.3f, 1.0f},
                         {1.0f, 0.6f, 0.2f}};
}  // namespace

void make_lumavihr(Image& out) {
  const Emblem& e = kEmblem;
  const float s = out.width / 256.0f, c = out.width / 2.0f;
  Image art = make_image(out.width, out.height);
  // Rising sun behind the wave.
  add_spot(art, {c + 18 * s, c - 22 * s}, 26 * s, e.sun * 0.9f, false);
  add_spot(art, {c + 18 * s, c - 22 * s}, 10 * s, Rgb{1, 0.9f, 0.7f}, false);
  // The ring, broken at the lower left where the wave runs out of it.
  std::vector<Point> ring;
  for (int i = 0; i <= 200; ++i) {
    float a = -2.3f + 5.4f * i / 200;
    ring.push_back({c + e.ring_radius * s * std::cos(a), c + e.ring_radius * s * std::sin(a)});
  }
  add_polyline(art, ring, false, e.ring, {1.6f * s, 4 * s, 0.6f}, false);
  // Lines of the wave: a swell that curls over to the right, fading with depth.
  for (int i = 0; i < e.wave_lines; ++i) {
    std::vector<Point> line;
    float depth = float(i) / (e.wave_lines - 1);
    for (int k = 0; k <= 160; ++k) {
      float u = k / 160.0f;
      float x = c + (-86 + 172 * u) * s;
      float swell = std::sin(kPi * (1.3f * u - 0.15f)) + 0.35f * std::sin(kTwoPi * (2 * u + 0.1f));
      float y = c + (8 + i * e.wave_spacing - e.wave_amplitude * swell * (1 - 0.5f * depth)) * s;
      float dx = x - c, dy = y - c;
      if (dx * dx + dy * dy < (e.ring_radius - 8) * (e.ring_radius - 8) * s * s)
        line.push_back({x, y});
    }
    Rgb col = mix(e.wave_crest, e.wave_deep, depth) * (1.0f - 0.5f * depth);
    add_polyline(art, line, false, col, {(1.4f - 0.1f * i) * s, 3 * s, 0.5f}, false);
  }
  add_text_centred(art, kDisplayFace, "LUMATIDE", 23 * s, c, c + 78 * s, Rgb{1.0f, 0.85f, 0.6f},
                   kLogoTracking);
  add_glow(art, art, 6 * s, 0.5f, false);
  out = art;
  soft_clip(out, 0.85f);
  darken_border(out, 3, 3);
}

// ---------------------------------------------------------------- sidedude: profile

namespace {
// Head and shoulders facing left, on the 640 x 480 screen (x right, y down).
const std::vector<Point> kProfile = {
    {470, 52},  {430, 62},  {402, 86},  {390, 115}, {384, 150}, {381, 170}, {388, 184},
    {380, 198}, {366, 216}, {352, 234}, {356, 240}, {368, 243}, {372, 252}, {364, 261},
    {370, 270}, {366, 281}, {376, 293}, {372, 304}, {376, 318}, {394, 330}, {420, 336},
    {432, 360}, {430, 400}, {400, 440}, {360, 480}, {640, 480}, {640, 430}, {590, 400},
    {566, 362}, {566, 318}, {584, 262}, {586, 200}, {574, 130}, {546, 80},  {510, 56},
};
constexpr Rgb kNight[] = {
    {0.02f, 0.02f, 0.10f}, {0.06f, 0.03f, 0.16f}, {0.03f, 0.02f, 0.07f}, {0.01f, 0.01f, 0.03f}};
constexpr Rgb kScanTop{0.3f, 0.8f, 1.0f}, kScanBottom{0.9f, 0.2f, 0.7f};
constexpr Rgb kContour{1.0f, 0.7f, 0.35f};
constexpr int kScanPitch = 6;  // pixels between lines of light
}  // namespace

void make_sidedude(Image& out) {
  Image art = make_image(kScreenW, kScreenH);
  fill_vertical(art, kNight, 4);
  // The head: horizontal lines of light inside the silhouette, brighter toward the face.
  Plane dist = polygon_distance(kScreenW, kScreenH, kProfile);
  // Stars, mostly in the upper half, none in the calm lower left.
  for (int i = 0; i < 90; ++i) {
    float x = hash_unit(i, 0, 0, 201) * kScreenW, y = hash_unit(i, 1, 0, 201) * kScreenH * 0.7f;
    if ((x < 330 && y > 200) || dist.at(int(x), int(y)) < 4) continue;
    float b = 0.3f + 0.7f * hash_unit(i, 2, 0, 201);
    add_spot(art, {x, y}, 0.8f + b, Rgb{0.7f, 0.8f, 1.0f} * (0.6f * b), false);
  }
  Fbm shade{4, 4, 0.5f, 202};
  for (int y = 0; y < kScreenH; ++y) {
    float line = std::exp(-std::pow(float(y % kScanPitch) - kScanPitch / 2.0f, 2.0f) / 1.2f);
    Rgb tint = mix(kScanTop, kScanBottom, float(y) / kScreenH);
    for (int x = 0; x < kScreenW; ++x) {
      float d = dist.at(x, y);
      if (d >= 1) continue;
      float inside = clamp01(0.5f - d);
      float depth = clamp01(-d / 90);
      float n = 0.5f + 0.5f * fbm2(x / 640.0f, y / 640.0f, shade);
      float b = (0.25f + 0.75f * (1 - depth)) * (0.6f + 0.6f * n);
      art.at(x, y) += tint * (inside * line * b);
    }
  }
  Image contour = make_image(kScreenW, kScreenH);
  std::vector<Point> face(kProfile.begin(), kProfile.begin() + 25);
  add_polyline(contour, face, false, kContour, {1.2f, 6, 0.45f}, false);
  // Eye and brow.
  add_line(contour, {392, 176}, {402, 178}, kWhite * 0.9f, {1.0f, 3, 0.4f}, false);
  add_line(contour, {388, 166}, {408, 162}, kContour * 0.7f, {0.8f, 3, 0.3f}, false);
  add(art, contour, 1.0f);
  // Sound rising from the lips: arcs in front of the face, in the upper middle.
  for (int i = 0; i < 6; ++i) {
    std::vector<Point> arc;
    float r = 36 + 22 * i;
    for (int k = 0; k <= 40; ++k) {
      float a = kPi + (-0.3f + 1.0f * k / 40);
      arc.push_back({368 + r * std::cos(a), 250 + r * std::sin(a)});
    }
    add_polyline(art, arc, false, mix(kScanTop, kContour, i / 5.0f) * (0.7f - 0.08f * i),
                 {0.9f, 4, 0.35f}, false);
  }
  add_glow(art, art, 10, 0.35f, false);
  soft_clip(art, 0.85f);
  resample(out, art);
}

// ---------------------------------------------------------------- aeaeni: light at the end

// A light vanishing point in the middle of the screen grading out through cyan and electric
// blue to violet at the corners, with rays and rings of sound spreading from it. The frame
// tunnel multiplies its glass frames onto this picture, so it is light everywhere (the frames
// read as darker, tinted panes) and stays within the palette when darkened; the cube shell
// screens it in over its last unit.
namespace {
constexpr Rgb kVanishStops[] = {{1.0f, 0.98f, 0.95f},
                                {0.72f, 0.95f, 1.0f},
                                {0.35f, 0.72f, 1.0f},
                                {0.38f, 0.42f, 0.98f},
                                {0.52f, 0.3f, 0.85f}};
constexpr Point kVanish{320, 240};
constexpr int kRays = 28;
}  // namespace

void make_aeaeni(Image& out) {
  Image art = make_image(kScreenW, kScreenH);
  Fbm haze{3, 4, 0.5f, 301};
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const float dx = (x + 0.5f - kVanish.x) / 400, dy = (y + 0.5f - kVanish.y) / 400;
      const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      const float n = fbm2(x / 640.0f, y / 640.0f, haze);
      Rgb c = ramp(kVanishStops, 5, r * 1.45f + 0.05f * n);
      // Rays: soft wedges of light from the vanishing point, stronger further out.
      const float ray = std::pow(0.5f + 0.5f * std::cos(kRays * a + 2 * n), 8.0f);
      c += Rgb{0.5f, 0.6f, 0.7f} * (0.18f * ray * smoothstep(0.05f, 0.5f, r));
      // Rings of sound travelling outward, fading with distance.
      const float ring = std::pow(0.5f + 0.5f * std::cos(kTwoPi * 9 * std::sqrt(r)), 16.0f);
      c += Rgb{0.9f, 0.95f, 1.0f} * (0.12f * ring * (1 - smoothstep(0.2f, 0.9f, r)));
      art.at(x, y) = c * (0.92f + 0.08f * n);
    }
  // A waveform circling the vanishing point: the sound itself.
  std::vector<Point> wave;
  for (int k = 0; k <= 720; ++k) {
    const float a = kTwoPi * k / 720;
    const float r = 92 + 7 * std::sin(12 * a) + 4 * std::sin(31 * a + 1);
    wave.push_back({kVanish.x + r * std::cos(a), kVanish.y + r * std::sin(a)});
  }
  add_polyline(art, wave, true, Rgb{0.85f, 0.97f, 1.0f}, {1.2f, 5, 0.35f}, false);
  soft_clip(art, 0.85f);
  resample(out, art);
}

// ---------------------------------------------------------------- loppu: closing seascape

namespace {
struct Seascape {
  float horizon_y;    // fraction of the height
  Point moon;         // fractions of the screen
  float moon_radius;  // pixels at 640 x 480
  Rgb sky_low, moon_colour, water_glint, tide;
};
constexpr Seascape kSea{0.64f,
                        {0.26f, 0.3f},
                        34,
                        {0.18f, 0.05f, 0.22f},
                        {1.0f, 0.9f, 0.75f},
                        {1.0f, 0.75f, 0.45f},
                        {0.35f, 0.6f, 1.0f}};
}  // namespace

void make_loppu(Image& out) {
  const Seascape& k = kSea;
  Image art = make_image(kScreenW, kScreenH);
  const float hy = k.horizon_y * kScreenH;
  const Point moon{k.moon.x * kScreenW, k.moon.y * kScreenH};
  // Sky: a glow around the moon and a band along the horizon, both dying out to the right;
  // the water below is a darker copy of the sky.
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      float dm = std::hypot(x - moon.x, (y - moon.y) * 1.3f) / kScreenW;
      float band = std::exp(-std::fabs(y - hy) / 40) * std::exp(-x / 150.0f);
      Rgb sky = k.sky_low * (1.0f * std::exp(-dm * 8.0f) + 1.1f * band);
      art.at(x, y) = y < hy ? sky : sky * 0.35f;
    }
  // Stars in the upper left.
  for (int i = 0; i < 60; ++i) {
    float x = hash_unit(i, 0, 0, 402) * 300, y = hash_unit(i, 1, 0, 402) * (hy - 40);
    if (std::hypot(x - moon.x, y - moon.y) < k.moon_radius * 2) continue;
    float b = hash_unit(i, 2, 0, 402);
    add_spot(art, {x, y}, 0.7f + b, Rgb{0.75f, 0.8f, 1.0f} * (0.5f * b), false);
  }
  // The moon: a disc shaded with soft maria, inside a halo.
  add_spot(art, moon, k.moon_radius * 2.5f, k.moon_colour * 0.22f, false);
  Fbm maria{3, 4, 0.5f, 403};
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      float dx = x + 0.5f - moon.x, dy = y + 0.5f - moon.y;
      float cover = clamp01(k.moon_radius - std::hypot(dx, dy));
      if (cover <= 0) continue;
      float n = fbm2(0.5f + dx / 256, 0.5f + dy / 256, maria);
      art.at(x, y) += k.moon_colour * (cover * (0.8f - 0.45f * smoothstep(-0.1f, 0.4f, n)));
    }
  // Two thin bands of cloud drifting across the moon, lit at their edges.
  Fbm wisp{4, 4, 0.5f, 404};
  for (int y = 0; y < int(hy); ++y)
    for (int x = 0; x < kScreenW; ++x) {
      float u = x / 640.0f;
      float a = std::exp(-std::pow((y - (moon.y + 10 + 18 * fbm2(u, 0.1f, wisp))) / 4.0f, 2.0f));
      float b = std::exp(-std::pow((y - (moon.y - 22 + 14 * fbm2(u, 0.6f, wisp))) / 3.0f, 2.0f));
      float c = (a + 0.7f * b) * (0.5f + 0.5f * fbm2(u * 3, y / 640.0f, wisp));
      art.at(x, y) = art.at(x, y) * (1 - 0.7f * c) + k.sky_low * (0.6f * c);
    }
  // The moon's path: short glints on the water, concentrated under the moon and spreading
  // toward the viewer.
  for (int y = int(hy) + 2; y < kScreenH; y += 2) {
    float near = (y - hy) / (kScreenH - hy);
    float spread = 12 + 70 * near;
    for (int i = 0; i < 12; ++i) {
      float g = hash_unit(y, i, 0, 401) + hash_unit(y, i, 3, 401) - 1;  // triangular -1..1
      float x = moon.x + spread * g;
      float len = 2 + 10 * near * hash_unit(y, i, 1, 401);
      float b = (1 - 0.5f * near) * (1 - std::fabs(g)) * hash_unit(y, i, 2, 401);
      add_line(art, {x - len, float(y)}, {x + len, float(y)}, k.water_glint * (1.2f * b),
               {0.3f, 0, 0}, false);
    }
  }
  // The tide: lines of light rolling in along the lower left, fading at their ends.
  for (int i = 0; i < 4; ++i) {
    Image crest_img = make_image(kScreenW, kScreenH);
    std::vector<Point> crest;
    for (int x = 0; x <= 330; x += 3) {
      float y = hy + 30 + 38 * i + 7 * std::sin(x * 0.028f + i * 1.7f) - x * 0.06f;
      crest.push_back({float(x), y});
    }
    add_polyline(crest_img, crest, false, k.tide * (0.9f - 0.15f * i), {0.9f, 5, 0.4f}, false);
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x)
        crest_img.at(x, y) = crest_img.at(x, y) * smoothstep(340, 200, float(x));
    add(art, crest_img, 1.0f);
  }
  add_glow(art, art, 8, 0.3f, false);
  // The caption area (right of x 0.45, between y 0.15 and 0.75) stays dark.
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      float fx = (x + 0.5f) / kScreenW, fy = (y + 0.5f) / kScreenH;
      float keep = 1 - smoothstep(0.34f, 0.46f, fx) * smoothstep(0.05f, 0.17f, fy) *
                           smoothstep(0.85f, 0.73f, fy);
      art.at(x, y) = art.at(x, y) * (0.05f + 0.95f * keep);
    }
  add_text_centred(art, kDisplayFace, "LUMATIDE", 17, 560, 440, Rgb{0.5f, 0.45f, 0.6f},
                   kLogoTracking);
  soft_clip(art, 0.85f);
  resample(out, art);
  darken_border(out, 3, 3);
}
