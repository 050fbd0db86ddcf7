// Patterns: interference and moiré rings, smoke, coloured noise, the marbled backdrop, the
// flower ornament and the crosshair. Everything marked tileable is built from functions that
// are periodic over the tile (torus distances, integer frequencies, periodic noise).
#include <cmath>
#include <span>

#include "draw.h"
#include "noise.h"
#include "recipes.h"
#include "sphere_map.h"

namespace {

// Distance between tile points on the torus, smooth everywhere: the chord
// sqrt(sin^2(pi du) + sin^2(pi dv)) / pi, equal to the plain distance for small offsets.
float torus_distance(float u, float v, float cu, float cv) {
  float a = std::sin(kPi * (u - cu)), b = std::sin(kPi * (v - cv));
  return std::sqrt(a * a + b * b) / kPi;
}

// Wrapped offset of u from c, in -0.5..0.5.
float wrapped(float u, float c) {
  return u - c - std::round(u - c);
}

template <typename Fn>
void for_each_texel(Image& img, Fn fn) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      img.at(x, y) = fn((x + 0.5f) / img.width, (y + 0.5f) / img.height);
}

// Supersampled variant for patterns with fine rings: n x n samples per texel.
template <typename Fn>
void for_each_texel_ss(Image& img, int n, Fn fn) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Rgb sum{0, 0, 0};
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          sum += fn((x + (i + 0.5f) / n) / img.width, (y + (j + 0.5f) / n) / img.height);
      img.at(x, y) = sum * (1.0f / float(n * n));
    }
}

struct RingSource {
  float u, v;   // centre, tile units
  float rings;  // rings per tile unit of distance
  float weight;
};

// --- interfer: four ring sources interfering, one of them centred on the tile corner ---
// The greetings add six shells of it over the previous frames while the trails still keep
// nearly all of them, so any light in the ground piles up to a flood: the ground is a deep
// blue without red, and the light sits in the rings (electric blue, cyan, a few white cores).
constexpr RingSource kInterferSources[] = {{0.0f, 0.0f, 26, 1.0f},
                                           {0.5f, 0.5f, 26, 1.0f},
                                           {0.27f, 0.71f, 31, 0.8f},
                                           {0.77f, 0.18f, 31, 0.8f}};
constexpr Rgb kInterferDark{0.0f, 0.04f, 0.26f};
constexpr Rgb kInterferStops[] = {
    {0.0f, 0.12f, 0.5f}, {0.0f, 0.45f, 1.0f}, {0.05f, 0.85f, 1.0f}, {0.75f, 0.95f, 1.0f}};
constexpr float kInterferLine = 2.4f;  // sharpness of the ring lines (power of the field)

// --- inf3envi: two ring sets a little apart beat into moiré fringes ---
constexpr RingSource kInf3Sources[] = {{0.47f, 0.47f, 34, 1.0f},
                                       {0.53f, 0.53f, 34, 1.0f},
                                       {0.0f, 0.5f, 22, 0.5f},
                                       {0.5f, 0.0f, 22, 0.5f}};
constexpr Rgb kInf3Stops[] = {
    {0.015f, 0.0f, 0.045f}, {0.3f, 0.04f, 0.5f}, {0.08f, 0.7f, 0.75f}, {0.85f, 0.97f, 0.93f}};

float ring_field(std::span<const RingSource> sources, float u, float v) {
  float sum = 0, total = 0;
  for (const RingSource& s : sources) {
    sum += s.weight * std::cos(kTwoPi * s.rings * torus_distance(u, v, s.u, s.v));
    total += s.weight;
  }
  return sum / total;  // -1..1
}

}  // namespace

void make_interfer(Image& out) {
  Fbm hue{2, 3, 0.5f, 101};
  for_each_texel_ss(out, 2, [&](float u, float v) {
    float f = ring_field(kInterferSources, u, v);
    float bright = std::pow(0.5f + 0.5f * f, kInterferLine);
    float h = 0.5f + 0.5f * fbm2(u, v, hue);
    Rgb c = ramp(kInterferStops, 4, bright * (0.75f + 0.45f * h));
    return mix(kInterferDark, c, smoothstep(0.02f, 0.3f, bright));
  });
  // The shells shrink to the corner texels at some instants: a soft glow keeps them lit.
  add_spot(out, {0, 0}, 0.025f * out.width, Rgb{0.0f, 0.06f, 0.2f}, true);
  soft_clip(out, 0.9f);
}

void make_inf3envi(Image& out) {
  Fbm warp{3, 3, 0.5f, 111};
  for_each_texel_ss(out, 2, [&](float u, float v) {
    float w = 0.004f * fbm2(u, v, warp);
    float f = ring_field(kInf3Sources, u + w, v - w);
    float bright = std::pow(0.5f + 0.5f * f, 3.3f);
    return ramp(kInf3Stops, 4, bright);
  });
}

namespace {
// interfr2: two families of rings on the direction sphere (around two tilted axes) seen
// through the sphere map: a dim moiré surrounding.
struct SphereRings {
  Vec3 axis_a, axis_b;
  float rings_a, rings_b;  // rings per radian
  Rgb dark, glow;
};
const SphereRings kInterfr2{normalize({0.3f, 0.8f, 0.5f}), normalize({-0.5f, 0.2f, 0.85f}), 18, 21,
                            Rgb{0.01f, 0.01f, 0.03f},      Rgb{0.9f, 0.55f, 0.2f}};
}  // namespace

void make_interfr2(Image& out) {
  const SphereRings& k = kInterfr2;
  render_sphere_map(
      out,
      [&](Vec3 d) {
        float a = std::acos(std::clamp(dot(d, k.axis_a), -1.0f, 1.0f));
        float b = std::acos(std::clamp(dot(d, k.axis_b), -1.0f, 1.0f));
        float ra = 0.5f + 0.5f * std::cos(k.rings_a * a),
              rb = 0.5f + 0.5f * std::cos(k.rings_b * b);
        float both = std::pow(ra * rb, 2.0f);
        Rgb cool{0.15f, 0.35f, 0.9f};
        Rgb c = k.dark + k.glow * (0.7f * both) + cool * (0.12f * std::pow(ra, 4.0f));
        return c * (0.55f + 0.45f * smoothstep(-0.8f, 0.8f, d.y));
      },
      3);
  soft_clip(out, 0.8f);
}

namespace {
// smoketex: fBm warped twice by fBm (p + w r(p + w q(p))) folds the noise into billows and
// thin curling filaments; grey shades with a faint warm/cool split, stored as colour. The air
// between the billows is kept dark and the light sits in the dense wisps: the opening scene's
// white captions and titles are added over this smoke.
constexpr Fbm kSmokeQ{2, 5, 0.5f, 121}, kSmokeQ2{2, 5, 0.5f, 122};
constexpr Fbm kSmokeR{3, 5, 0.5f, 123}, kSmokeR2{3, 5, 0.5f, 124};
constexpr Fbm kSmokeF{3, 5, 0.55f, 125};
constexpr float kSmokeWarp = 0.22f;  // tile units per unit of warp noise
constexpr Rgb kSmokeDark{0.05f, 0.05f, 0.055f}, kSmokeMid{0.5f, 0.49f, 0.47f};
constexpr Rgb kSmokeLight{1.0f, 0.98f, 0.95f}, kSmokeCool{0.75f, 0.8f, 0.9f};
}  // namespace

void make_smoketex(Image& out) {
  for_each_texel(out, [](float u, float v) {
    float qx = fbm2(u, v, kSmokeQ), qy = fbm2(u + 0.52f, v + 0.13f, kSmokeQ2);
    float rx = fbm2(u + kSmokeWarp * qx + 0.17f, v + kSmokeWarp * qy + 0.92f, kSmokeR);
    float ry = fbm2(u + kSmokeWarp * qx + 0.83f, v + kSmokeWarp * qy + 0.28f, kSmokeR2);
    float f = 0.5f + 0.5f * fbm2(u + kSmokeWarp * rx, v + kSmokeWarp * ry, kSmokeF);
    float density = clamp01((f - 0.32f) * 2.2f);
    Rgb c = mix(kSmokeDark, kSmokeMid, density);
    c = mix(c, kSmokeCool, clamp01(std::hypot(qx, qy) * 0.6f) * 0.35f);
    c = mix(c, kSmokeLight, clamp01(density * density * 1.3f) * clamp01(std::fabs(rx) * 2.5f));
    return c * (0.36f + 0.95f * density * std::sqrt(density));
  });
  soft_clip(out, 0.85f);
}

namespace {
// noise3: hue from a slow field, value from a finer one, a faint cellular sparkle.
constexpr Fbm kNoiseHue{3, 4, 0.5f, 131};
constexpr Fbm kNoiseWarp{4, 3, 0.5f, 135};
constexpr Fbm kNoiseValue{8, 5, 0.6f, 132};
// The palette's families in turn: fire, copper, violet, electric blue, cyan, fire.
constexpr Rgb kNoiseHues[] = {{1.0f, 0.15f, 0.08f}, {1.0f, 0.55f, 0.12f}, {0.5f, 0.2f, 1.0f},
                              {0.15f, 0.35f, 1.0f}, {0.15f, 0.75f, 1.0f}, {1.0f, 0.15f, 0.08f}};
}  // namespace

void make_noise3(Image& out) {
  for_each_texel(out, [](float u, float v) {
    float w = 0.08f * fbm2(u, v, kNoiseWarp);
    float h = 0.5f + 0.9f * fbm2(u + w, v - w, kNoiseHue);
    float n = 0.5f + 0.5f * fbm2(u, v, kNoiseValue);
    CellHit cell = cellular2(u, v, 16, 133);
    float spark = smoothstep(0.25f, 0.0f, cell.f1) * hash_unit(int32_t(cell.id), 0, 0, 134);
    float value = 0.045f + 0.38f * n * n + 0.3f * spark;  // dim body, sparks kept
    return ramp(kNoiseHues, 6, h) * value;
  });
}

namespace {
// kounos: marbled bands (integer frequencies, so they tile) warped by fBm, coloured from a
// warm palette and crossed by faint cellular glints.
constexpr Fbm kKounosWarp{3, 5, 0.55f, 141};
constexpr Fbm kKounosShade{4, 4, 0.5f, 142};
// Crimson and copper with a cold violet vein: the wobble scene puts this behind a crimson mesh.
constexpr Rgb kKounosStops[] = {{0.08f, 0.01f, 0.06f},
                                {0.50f, 0.04f, 0.08f},
                                {0.90f, 0.35f, 0.10f},
                                {0.30f, 0.10f, 0.45f},
                                {0.08f, 0.01f, 0.06f}};
}  // namespace

void make_kounos(Image& out) {
  for_each_texel(out, [](float u, float v) {
    float w = fbm2(u, v, kKounosWarp);
    float bands = 0.5f + 0.5f * std::sin(kTwoPi * (2 * u + 3 * v) + 5.0f * w);
    float cross = 0.5f + 0.5f * std::sin(kTwoPi * (-3 * u + 2 * v) + 3.0f * w);
    float shade = 0.5f + 0.5f * fbm2(u, v, kKounosShade);
    Rgb c = ramp(kKounosStops, 5, bands) * (0.55f + 0.45f * cross) * (0.7f + 0.5f * shade);
    CellHit cell = cellular2(u + 0.02f * w, v, 12, 143);
    c += Rgb{1.0f, 0.8f, 0.6f} * (0.1f * smoothstep(0.04f, 0.0f, cell.f2 - cell.f1));
    return c;
  });
  soft_clip(out, 0.85f);
}

namespace {
// kukka_3d: raised flowers. Each flower is two rings of petals around a domed heart; the
// height field is shaded by a light from the top left, petals tinted from base to tip.
struct Flower {
  float u, v;    // centre, tile units
  float radius;  // tile units
  int petals;
  float twist;  // rotation, radians
  Rgb base, tip, heart;
};
// Blooms in the palette: fire (crimson to gold), violet, electric blue to ice.
constexpr Rgb kCrimson{0.75f, 0.05f, 0.06f}, kPink{1.0f, 0.55f, 0.35f}, kGold{1.0f, 0.75f, 0.2f};
constexpr Rgb kViolet{0.35f, 0.1f, 0.7f}, kLilac{0.7f, 0.6f, 1.0f}, kAmber{1.0f, 0.5f, 0.1f};
constexpr Rgb kTeal{0.05f, 0.25f, 0.7f}, kMint{0.6f, 0.85f, 1.0f};
constexpr Flower kFlowers[] = {
    {0.125f, 0.5f, 0.11f, 8, 0.0f, kCrimson, kPink, kGold},
    {0.375f, 0.5f, 0.1f, 12, 0.2f, kViolet, kLilac, kAmber},
    {0.625f, 0.5f, 0.11f, 10, 0.1f, kCrimson, kAmber, kGold},
    {0.875f, 0.5f, 0.1f, 7, 0.3f, kTeal, kMint, kGold},
    {0.0f, 0.2f, 0.07f, 6, 0.0f, kViolet, kPink, kGold},
    {0.25f, 0.17f, 0.06f, 9, 0.5f, kCrimson, kPink, kAmber},
    {0.5f, 0.2f, 0.07f, 6, 0.2f, kTeal, kMint, kAmber},
    {0.75f, 0.17f, 0.06f, 8, 0.1f, kViolet, kLilac, kGold},
    {0.0f, 0.8f, 0.07f, 8, 0.3f, kTeal, kMint, kGold},
    {0.25f, 0.83f, 0.06f, 6, 0.0f, kViolet, kLilac, kAmber},
    {0.5f, 0.8f, 0.07f, 9, 0.4f, kCrimson, kPink, kGold},
    {0.75f, 0.83f, 0.06f, 7, 0.2f, kCrimson, kAmber, kGold},
};

struct FlowerSample {
  float height;
  Rgb colour;
};

// Height (0 outside) and albedo of one flower at wrapped offset (du, dv) from its centre.
FlowerSample flower_sample(const Flower& f, float du, float dv) {
  float r = std::hypot(du, dv) / f.radius;
  if (r >= 1) return {0, {0, 0, 0}};
  float a = std::atan2(dv, du) + f.twist;
  FlowerSample best{0, {0, 0, 0}};
  // Outer ring, then an inner ring turned half a petal, then the heart.
  for (int ring = 0; ring < 2; ++ring) {
    float reach = ring == 0 ? 1.0f : 0.68f;
    float phase = ring == 0 ? 0.0f : kPi / f.petals;
    float p = std::fabs(std::cos(0.5f * f.petals * (a + phase)));
    float edge = reach * (0.35f + 0.65f * std::pow(p, 0.7f));
    if (r < edge) {
      float x = r / edge;
      float h = (ring == 0 ? 0.45f : 0.7f) + 0.35f * std::sqrt(1 - x * x) * p;
      // Veins along the petal.
      h += 0.02f * std::cos(f.petals * 6 * (a + phase));
      if (h > best.height)
        best = {h, mix(f.base, f.tip, x * (ring == 0 ? 1.0f : 0.7f)) * (0.8f + 0.2f * p)};
    }
  }
  if (r < 0.22f) {
    float x = r / 0.22f;
    float h = 0.9f + 0.25f * std::sqrt(1 - x * x);
    // Seeds: a fine dotted pattern across the heart.
    float seeds = 0.5f + 0.5f * std::cos(40 * r) * std::cos(13 * a);
    best = {h, f.heart * (0.7f + 0.3f * seeds)};
  }
  return best;
}
// Golden vines winding between the rows of blooms: raised tubes along
// v = centre + amplitude * sin(2 pi (waves u + phase)), periodic across the tile.
struct Vine {
  float centre, amplitude, waves, phase, half_width;
};
constexpr Vine kVines[] = {{0.335f, 0.03f, 4, 0.0f, 0.007f}, {0.665f, 0.03f, 4, 0.5f, 0.007f}};
constexpr Rgb kVineGold{0.85f, 0.5f, 0.12f};

FlowerSample vine_sample(float u, float v) {
  FlowerSample best{0, {0, 0, 0}};
  for (const Vine& k : kVines) {
    float d =
        std::fabs(wrapped(v, k.centre + k.amplitude * std::sin(kTwoPi * (k.waves * u + k.phase))));
    // Leaves: the tube swells every half wave.
    float w =
        k.half_width *
        (1 + 1.2f * std::pow(std::fabs(std::sin(kTwoPi * (2 * k.waves * u + k.phase))), 8.0f));
    if (d < w) {
      float x = d / w, h = 0.3f * std::sqrt(1 - x * x);
      if (h > best.height) best = {h, kVineGold * (0.7f + 0.3f * (1 - x))};
    }
  }
  return best;
}
}  // namespace

void make_kukka_3d(Image& out) {
  const int n = out.width;
  Plane height = make_plane(n, n);
  Image albedo = make_image(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
      FlowerSample best = vine_sample(u, v);
      for (const Flower& f : kFlowers) {
        FlowerSample s = flower_sample(f, wrapped(u, f.u), wrapped(v, f.v));
        if (s.height > best.height) best = s;
      }
      height.at(x, y) = best.height;
      albedo.at(x, y) = best.colour;
    }
  Plane smooth = height;
  blur(smooth, 1.2f, true);
  const Vec3 light = normalize({-0.5f, -0.6f, 0.65f});  // from the top left, toward the viewer
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float hx = smooth.at((x + 1) % n, y) - smooth.at((x + n - 1) % n, y);
      float hy = smooth.at(x, (y + 1) % n) - smooth.at(x, (y + n - 1) % n);
      Vec3 normal = normalize({-hx * 40, -hy * 40, 1});
      float diffuse = std::max(0.0f, dot(normal, light));
      Vec3 half = normalize(light + Vec3{0, 0, 1});
      float highlight = std::pow(std::max(0.0f, dot(normal, half)), 30.0f);
      float covered = smoothstep(0.0f, 0.05f, height.at(x, y));
      out.at(x, y) =
          (albedo.at(x, y) * (0.25f + 0.85f * diffuse) + Rgb{1, 0.95f, 0.9f} * (0.5f * highlight)) *
          covered;
    }
  // A faint glow around the blooms on the black ground; the whole is kept at under half, since
  // the frame corridor adds it, hugely magnified, over rings that glow already.
  add_glow(out, out, 6, 0.25f, true);
  scale(out, {0.45f, 0.45f, 0.45f});
  soft_clip(out, 0.85f);
}

namespace {
// crossh2: rings, ticks and four arms, all symmetric under quarter turns about the centre.
struct Reticle {
  float inner_ring, outer_ring, arm_start, arm_end;  // radii, pixels at 256
  Rgb core, glow;
};
constexpr Reticle kReticle{46, 92, 14, 70, Rgb{0.85f, 0.95f, 1.0f}, Rgb{0.2f, 0.55f, 1.0f}};
}  // namespace

void make_crossh2(Image& out) {
  const Reticle& k = kReticle;
  const float c = out.width * 0.5f, s = out.width / 256.0f;
  Image lines = make_image(out.width, out.height);
  LineStyle thin{0.7f * s, 0, 0};
  LineStyle bold{1.4f * s, 0, 0};
  // Rings as polylines: the inner ring whole, the outer ring broken into four arcs.
  std::vector<Point> ring;
  for (int i = 0; i < 256; ++i) {
    float a = kTwoPi * i / 256;
    ring.push_back({c + k.inner_ring * s * std::cos(a), c + k.inner_ring * s * std::sin(a)});
  }
  add_polyline(lines, ring, true, k.core, thin, false);
  for (int q = 0; q < 4; ++q) {
    std::vector<Point> arc;
    for (int i = 0; i <= 40; ++i) {
      float a = kPi / 2 * q + 0.2f + (kPi / 2 - 0.4f) * i / 40;
      arc.push_back({c + k.outer_ring * s * std::cos(a), c + k.outer_ring * s * std::sin(a)});
    }
    add_polyline(lines, arc, false, k.core * 0.9f, bold, false);
    // Arms along the axes and a tick pair at the diagonal.
    float ax = std::cos(kPi / 2 * q), ay = std::sin(kPi / 2 * q);
    add_line(lines, {c + ax * k.arm_start * s, c + ay * k.arm_start * s},
             {c + ax * k.arm_end * s, c + ay * k.arm_end * s}, k.core, bold, false);
    add_line(lines, {c + ax * (k.outer_ring + 8) * s, c + ay * (k.outer_ring + 8) * s},
             {c + ax * (k.outer_ring + 24) * s, c + ay * (k.outer_ring + 24) * s}, k.core * 0.8f,
             thin, false);
    float dx = std::cos(kPi / 4 + kPi / 2 * q), dy = std::sin(kPi / 4 + kPi / 2 * q);
    add_line(lines, {c + dx * (k.inner_ring + 4) * s, c + dy * (k.inner_ring + 4) * s},
             {c + dx * (k.inner_ring + 14) * s, c + dy * (k.inner_ring + 14) * s}, k.core * 0.8f,
             thin, false);
  }
  // Fine ticks on the inner ring every 10 degrees.
  for (int i = 0; i < 36; ++i) {
    float a = kTwoPi * i / 36, r0 = (k.inner_ring - 5) * s, r1 = k.inner_ring * s;
    add_line(lines, {c + r0 * std::cos(a), c + r0 * std::sin(a)},
             {c + r1 * std::cos(a), c + r1 * std::sin(a)}, k.core * 0.6f, {0.4f * s, 0, 0}, false);
  }
  add_spot(lines, {c, c}, 2.5f * s, k.core * 1.5f, false);
  // Halo: the blurred lines once in their own colour and once tinted blue.
  Image halo = lines;
  blur(halo, 5 * s, false);
  out = lines;
  add(out, halo, 1.6f);
  scale(halo, k.glow);
  add(out, halo, 1.5f);
  soft_clip(out, 0.85f);
  darken_border(out, 3, 2);
}
