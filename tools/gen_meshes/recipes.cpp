// Each mesh is a base shape of the right topology, brought to its exact vertex count by
// edge splits, shaped, then fitted to its extents. Shape parameters sit in named tables.
#include "recipes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr double pi = 3.14159265358979323846;

// Ends the tool: a recipe step found nothing to work on, so the mesh cannot be built.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "gen_meshes: %s\n", what);
  std::exit(1);
}

const MeshTarget& target(int list) {
  for (const MeshTarget& t : mesh_targets)
    if (t.list == list) return t;
  fail("no target for that list number");
}

// A bump of height 1 in direction `axis`, falling off over `width` (cosine distance).
double bump(V3 d, V3 axis, double width) {
  double c = dot(d, normalized(axis));
  return std::exp(-(1 - c) / width);
}

double min_radius(const Mesh& m) {
  double r = 1e30;
  for (V3 p : m.p) r = std::min(r, length(p));
  return r;
}

double max_radius(const Mesh& m) {
  double r = 0;
  for (V3 p : m.p) r = std::max(r, length(p));
  return r;
}

// A star-shaped surface r(d) over an evenly spread sphere of `vertices` points.
Mesh radial_shape(int freq, int vertices, const std::array<V3, 3>& turn,
                  const std::function<double(V3)>& radius) {
  Mesh m = geodesic_sphere(freq, turn);
  split_to_count(m, vertices, [](V3 p) { return normalized(p); });
  relax_on_sphere(m, 4);
  for (V3& p : m.p) p = p * radius(p);
  return m;
}

Mesh finish(Mesh m, const Box& box) {
  orient_outward(m);
  fit_extents(m, box);
  round_to_float(m);
  return m;
}

// Remaps vertex radii piecewise linearly so that they span [r0, r1] while radius `keep`
// (where the axis extremes lie) stays put, then refits the box.
Mesh fit_radii_and_box(Mesh m, double r0, double keep, double r1, const Box& box) {
  for (int round = 0; round < 8; ++round) {
    fit_extents(m, box);
    double lo = min_radius(m), hi = max_radius(m);
    for (V3& p : m.p) {
      double r = length(p);
      double to = r < keep ? r0 + (r - lo) * (keep - r0) / (keep - lo)
                           : keep + (r - keep) * (r1 - keep) / (hi - keep);
      p = p * (to / r);
    }
  }
  return finish(m, box);
}

// Mesh 1: a wide, flat creature head: snout toward +z, two eye bulges on the brow, cheeks
// swelling out to the sides and a mouth groove around the front.
struct HeadShape {
  V3 axes;       // ellipsoid semi-axes
  double snout;  // extra length toward +z
  V3 eye;        // direction of the right eye bulge (mirrored in x)
  double eye_height, eye_width;
  V3 cheek;  // direction of the right cheek
  double cheek_height, cheek_width;
  double mouth_depth, mouth_level, mouth_width;
  double noise;
};
constexpr HeadShape head = {{1.0, 0.5, 0.8},
                            0.35,
                            {0.42, 0.55, 0.72},
                            0.22,
                            0.025,
                            {0.9, -0.15, 0.35},
                            0.12,
                            0.06,
                            0.06,
                            -0.12,
                            0.004,
                            0.015};

Mesh mesh_1() {
  const MeshTarget& t = target(1);
  Mesh m = radial_shape(9, t.vertices, rotation(0.3, 0.2, 0.1), [](V3 d) {
    double e = 1 / std::sqrt(d.x * d.x / (head.axes.x * head.axes.x) +
                             d.y * d.y / (head.axes.y * head.axes.y) +
                             d.z * d.z / (head.axes.z * head.axes.z));
    double front = std::max(0.0, d.z);
    double r = e * (1 + head.snout * front * front * front);
    auto mirrored = [](V3 v) { return V3{-v.x, v.y, v.z}; };
    r += head.eye_height *
         (bump(d, head.eye, head.eye_width) + bump(d, mirrored(head.eye), head.eye_width));
    r += head.cheek_height *
         (bump(d, head.cheek, head.cheek_width) + bump(d, mirrored(head.cheek), head.cheek_width));
    r -= head.mouth_depth * front *
         std::exp(-(d.y - head.mouth_level) * (d.y - head.mouth_level) / head.mouth_width);
    r *= 1 + head.noise * value_noise(d * 4.0, 1);
    return r;
  });
  return finish(m, t.extent);
}

// Mesh 6: the shell, 117 on the axes, 135 in the eight diagonal bumps, 96.5 between.
Mesh mesh_6() {
  const MeshTarget& t = target(6);
  Mesh m = radial_shape(13, t.vertices, rotation(0, 0, 0), [](V3 d) {
    double x2 = d.x * d.x, y2 = d.y * d.y, z2 = d.z * d.z;
    double r = 76 + 45.33 * 27 * x2 * y2 * z2 + 41 * (x2 * x2 + y2 * y2 + z2 * z2);
    return r + 1.5 * value_noise(d * 6.0, 6);
  });
  return fit_radii_and_box(m, 96.5, 117, 135, t.extent);
}

// Mesh 7: a discus, the superellipsoid (rho/a)^e + (|y|/h)^e = 1 with a rippled rim.
struct DiscusShape {
  double ax, az, h, e;
  int ripples;
  double ripple_depth;
};
constexpr DiscusShape discus = {112.9, 105.5, 68, 1.5, 6, 0.01};

Mesh mesh_7() {
  const MeshTarget& t = target(7);
  Mesh m = radial_shape(12, t.vertices, rotation(0.2, 0.05, 0), [](V3 d) {
    double rho = std::sqrt(d.x * d.x + d.z * d.z), phi = std::atan2(d.z, d.x);
    double a = 1 / std::sqrt(std::pow(std::cos(phi) / discus.ax, 2) +
                             std::pow(std::sin(phi) / discus.az, 2));
    double s = std::pow(rho / a, discus.e) + std::pow(std::abs(d.y) / discus.h, discus.e);
    double r = std::pow(s, -1 / discus.e);
    // Ridges run from the rim over the faces; they fade toward the poles.
    return r * (1 + discus.ripple_depth * std::cos(discus.ripples * phi + 2 * d.y) * rho);
  });
  for (V3& p : m.p) p.x += 2.2;
  return finish(m, t.extent);
}

// Mesh 8: 276 evenly spread points on a near-sphere. A face centre of the base icosahedron
// sits on the y axis, so no vertex (and no normal) lies along it.
Mesh mesh_8() {
  const MeshTarget& t = target(8);
  const double g = (1 + std::sqrt(5.0)) / 2;
  V3 face_centre = normalized(V3{-1, g, 0} + V3{-g, 0, 1} + V3{0, 1, g});
  Mesh m =
      radial_shape(5, t.vertices, rotation_between(face_centre, {0, 1, 0}), [](V3) { return 1.0; });
  relax_on_sphere(m, 20);
  for (V3& p : m.p) p = {p.x * 111.8, p.y * 105.35, p.z * 104.6};
  return finish(m, t.extent);
}

// Mesh 9: a ring in the xz-plane with a tall elliptical cross-section that slowly rocks.
struct RingShape {
  int around, across;
  double rx, rz;       // centre-line semi-axes
  double half_width;   // cross-section, radial
  double half_height;  // cross-section, y
  double rock;         // cross-section tilt amplitude, radians
};
constexpr RingShape ring = {80, 25, 87, 67, 25, 53, 0.18};

Mesh mesh_9() {
  const MeshTarget& t = target(9);
  Mesh m;
  for (int i = 0; i < ring.around; ++i) {
    double u = 2 * pi * i / ring.around;
    V3 c = {ring.rx * std::cos(u), 0, ring.rz * std::sin(u)};
    V3 out = normalized({std::cos(u) / ring.rx, 0, std::sin(u) / ring.rz});
    double tilt = ring.rock * std::sin(3 * u);
    V3 up = {0, 1, 0};
    V3 side = out * std::cos(tilt) + up * std::sin(tilt);
    V3 lift = up * std::cos(tilt) - out * std::sin(tilt);
    for (int j = 0; j < ring.across; ++j) {
      double v = 2 * pi * j / ring.across;
      double w = ring.half_width * (1 + 0.15 * std::cos(2 * u));
      m.p.push_back(c + side * (w * std::cos(v)) + lift * (ring.half_height * std::sin(v)));
    }
  }
  for (int i = 0; i < ring.around; ++i)
    for (int j = 0; j < ring.across; ++j) {
      int in = (i + 1) % ring.around, jn = (j + 1) % ring.across;
      int a = i * ring.across + j, b = in * ring.across + j, c = in * ring.across + jn,
          d = i * ring.across + jn;
      m.t.push_back({a, b, c});
      m.t.push_back({a, c, d});
    }
  orient_outward(m);
  split_to_count(m, t.vertices);
  return finish(m, t.extent);
}

// Mesh 13: a long lens-shaped slab pierced by two holes, waisted between them, slightly
// bent and twisted.
struct SlabShape {
  double dome_x, dome_z;  // thickness loss toward the long rim and the ends
  double bend, twist;     // model units of y at the ends / at the rim corners
  double grain;           // height of the surface grain
  double waist;           // narrowing between the holes, a figure-eight outline
};
constexpr SlabShape slab = {0.5, 0.3, 7, 4, 0.6, 0.14};

Mesh slab_with_grain(int seed) {
  const MeshTarget& t = target(13);
  QuadMesh q = holed_slab(4, 11, {{1, 1, 3, 4}, {1, 7, 3, 10}});
  for (int i = 0; i < 2; ++i) q = catmull_clark(q);
  Mesh m = triangulate(q);
  split_to_count(m, t.vertices);
  smooth(m, 3);
  fit_extents(m, {{-1, -1, -1}, {1, 1, 1}});
  for (V3& p : m.p) {
    p.y *= (1 - slab.dome_x * p.x * p.x) * (1 - slab.dome_z * p.z * p.z);
    p.x *= 1 - slab.waist * std::exp(-p.z * p.z / 0.03);
    p = {p.x * 48.2, p.y * 20, p.z * 129.3};
    p.y += slab.bend * (p.z / 129.3) * (p.z / 129.3) + slab.twist * (p.x / 48.2) * (p.z / 129.3);
    p.y += slab.grain * value_noise(p * 0.15, seed);
  }
  return finish(m, t.extent);
}

// Needles stand along these normals and need a frame, so none may point along y: the
// surface grain is reseeded until every normal leans off the axis.
Mesh mesh_13() {
  for (int seed = 13;; ++seed) {
    Mesh m = slab_with_grain(seed);
    bool clear = true;
    for (V3 n : inward_normals(m)) clear &= std::hypot(n.x, n.z) >= 2e-3;
    if (clear) return m;
  }
}

// Mesh 14: a thick tube along a closed seam curve on a sphere of radius 93 (like a tennis-ball
// seam), open at one small window on its inner side.
struct SeamShape {
  int rings, sides;
  double a, b, sphere;
  double tube, swell;  // tube radius and its relative swelling, five swells around
};
constexpr SeamShape seam = {100, 10, 0.65, 0.35, 93, 15, 0.2};

V3 seam_point(double u) {
  return V3{seam.a * std::cos(u) + seam.b * std::cos(3 * u),
            seam.a * std::sin(u) - seam.b * std::sin(3 * u),
            2 * std::sqrt(seam.a * seam.b) * std::sin(2 * u)} *
         seam.sphere;
}

Mesh mesh_14() {
  const MeshTarget& t = target(14);
  Mesh m;
  for (int i = 0; i < seam.rings; ++i) {
    double u = 2 * pi * i / seam.rings;
    V3 c = seam_point(u);
    V3 tangent = normalized(seam_point(u + 1e-4) - seam_point(u - 1e-4));
    V3 out = normalized(c - tangent * dot(c, tangent));
    V3 side = cross(tangent, out);
    double r = seam.tube * (1 + seam.swell * std::sin(5 * u));
    for (int j = 0; j < seam.sides; ++j) {
      double v = 2 * pi * (j + 0.5) / seam.sides;
      m.p.push_back(c + out * (r * std::cos(v)) + side * (r * std::sin(v)));
    }
  }
  for (int i = 0; i < seam.rings; ++i)
    for (int j = 0; j < seam.sides; ++j) {
      int in = (i + 1) % seam.rings, jn = (j + 1) % seam.sides;
      int a = i * seam.sides + j, b = in * seam.sides + j, c = in * seam.sides + jn,
          d = i * seam.sides + jn;
      m.t.push_back({a, b, c});
      m.t.push_back({a, c, d});
    }
  orient_outward(m);
  split_to_count(m, t.vertices);
  // The window: the quad between rings 0 and 1 on the side facing the sphere centre
  // (cos v near -1, side j = sides / 2 - 1 spans v around pi). Its two triangles are the
  // first two of that quad, untouched by the two splits, which take the longest edges.
  int j = seam.sides / 2 - 1;
  int a = j, b = seam.sides + j, c = seam.sides + j + 1, d = j + 1;
  std::vector<Tri> kept;
  int removed = 0;
  for (const Tri& tri : m.t) {
    std::array<int, 3> s = tri;
    std::sort(s.begin(), s.end());
    auto is = [&](int x, int y, int z) {
      std::array<int, 3> w = {x, y, z};
      std::sort(w.begin(), w.end());
      return s == w;
    };
    if (is(a, b, c) || is(a, c, d)) {
      ++removed;
      continue;
    }
    kept.push_back(tri);
  }
  if (removed != 2) fail("mesh 14 window not found");
  m.t = kept;
  fit_extents(m, t.extent);
  round_to_float(m);
  return m;
}

// Mesh 15: five nested closed shells. The four inner ones are urchins, a small core with thin
// spikes reaching across their radial band, so that looking through the middle crosses few
// surfaces; the outer spiky shell sets the extents.
struct Shell {
  int freq, vertices;
  double core, tip;   // radius of the core and of the spike tips
  int spikes;         // spike directions, evenly spread
  double width;       // angular falloff of a spike (cosine distance)
  double yaw, pitch;  // turn of the spike pattern
  bool outer;
};
constexpr Shell shells[5] = {
    {7, 600, 9, 19, 6, 0.004, 0.4, 0.3, false},
    {9, 1000, 10, 40, 8, 0.004, 1.1, 0.7, false},
    {12, 1535, 11, 63, 10, 0.004, 0.2, 1.3, false},
    {6, 450, 87, 90.5, 0, 0, 0.8, 0.2, false},
    {9, 900, 0, 0, 0, 0, 0, 0, true},
};

// The outer spiky shell: about 93 along y, 100-109 along x and z, 128 at the diagonal spikes.
double outer_shell_radius(V3 d, double spike_height) {
  double x2 = d.x * d.x, y2 = d.y * d.y, z2 = d.z * d.z;
  double spikes = std::pow(27 * x2 * y2 * z2, 3);
  return 80 + 13 * (x2 * x2 + y2 * y2 + z2 * z2) + 12 * (1 - y2) + spike_height * spikes;
}

Mesh nested_shells(double spike_height) {
  const MeshTarget& t = target(15);
  Mesh all;
  for (const Shell& s : shells) {
    std::array<V3, 3> turn = rotation(s.yaw, s.pitch, 0);
    std::vector<V3> dirs;
    for (int i = 0; i < s.spikes; ++i) {
      double y = 1 - 2 * (i + 0.5) / s.spikes, r = std::sqrt(1 - y * y), a = i * 2.399963229728653;
      dirs.push_back(rotate(turn, V3{r * std::cos(a), y, r * std::sin(a)}));
    }
    Mesh m = radial_shape(s.freq, s.vertices, rotation(0, 0, 0), [&](V3 d) {
      if (s.outer) return outer_shell_radius(d, spike_height);
      if (s.spikes == 0) {
        // A thin band shell, bumps along the turned axes.
        V3 e = rotate(turn, d);
        double w = (std::pow(e.x, 4) + std::pow(e.y, 4) + std::pow(e.z, 4) - 1.0 / 3) * 1.5;
        return s.core + (s.tip - s.core) * std::clamp(w, 0.0, 1.0);
      }
      double w = 0;
      for (V3 a : dirs) w = std::max(w, std::exp(-(1 - dot(d, a)) / s.width));
      return s.core + (s.tip - s.core) * w;
    });
    orient_outward(m);
    int base = int(all.p.size());
    all.p.insert(all.p.end(), m.p.begin(), m.p.end());
    for (Tri tri : m.t) all.t.push_back({tri[0] + base, tri[1] + base, tri[2] + base});
  }
  fit_extents(all, t.extent);
  round_to_float(all);
  return all;
}

// The spikes of the outer shell are tuned so that, after the box fit, the farthest vertex
// lies at radius 128.
Mesh mesh_15() {
  double lo = 20, hi = 50;
  for (int i = 0; i < 30; ++i) {
    double mid = (lo + hi) / 2;
    (max_radius(nested_shells(mid)) > 128 ? hi : lo) = mid;
  }
  return nested_shells(lo);
}

// Mesh 17: a knobbly core, a few round lobes on a sphere, the largest toward -z.
struct Lobe {
  V3 dir;
  double height, width;
};
constexpr Lobe lobes[9] = {
    {{0, -0.05, -1}, 17, 0.10},   {{0.8, 0.5, 0.2}, 13, 0.06},   {{-0.7, 0.6, -0.1}, 11, 0.05},
    {{0.1, -0.9, 0.4}, 12, 0.06}, {{-0.5, -0.4, 0.7}, 12, 0.04}, {{0.6, -0.3, -0.6}, 12, 0.04},
    {{-0.2, 0.7, 0.7}, 11, 0.04}, {{0.7, 0.1, 0.7}, 11, 0.04},   {{-0.8, -0.5, -0.3}, 11, 0.05},
};

Mesh mesh_17() {
  const MeshTarget& t = target(17);
  Mesh m = radial_shape(10, t.vertices, rotation(0.1, 0.4, 0.2), [](V3 d) {
    double r = 66;
    for (const Lobe& l : lobes) r += l.height * bump(d, l.dir, l.width);
    return r + 1.2 * value_noise(d * 5.0, 17);
  });
  return finish(m, t.extent);
}

// Mesh 18: a smooth blob shell with shallow bumps, reaching farthest toward -z.
Mesh mesh_18() {
  const MeshTarget& t = target(18);
  Mesh m = radial_shape(13, t.vertices, rotation(0.5, 0.1, 0.3), [](V3 d) {
    double r = 83 + 3 * value_noise(d * 1.8, 18) + 1.5 * value_noise(d * 4.0, 19);
    // Swells over the core's lobes, so the enlarged shell keeps clear of them.
    for (const Lobe& l : lobes) r += 0.5 * l.height * bump(d, l.dir, 1.6 * l.width);
    return r + 3 * bump(d, {0, 0, -1}, 0.12);
  });
  return finish(m, t.extent);
}

// Meshes 2 and 4 are solid wire frames of polyhedra, rounded by subdivision.
// Turns each face loop counter-clockwise seen from outside (away from `centre`).
void orient_faces(const std::vector<V3>& v, std::vector<std::vector<int>>& faces, V3 centre) {
  for (auto& f : faces) {
    V3 n = {0, 0, 0}, c = {0, 0, 0};
    for (size_t j = 0; j < f.size(); ++j) {
      n = n + cross(v[f[j]], v[f[(j + 1) % f.size()]]);
      c = c + v[f[j]];
    }
    if (dot(n, c * (1.0 / f.size()) - centre) < 0) std::reverse(f.begin(), f.end());
  }
}

// Mesh 2: a crown, six loops rising from a hub at the bottom: the frame of an upside-down
// hexagonal pyramid whose rim dips toward +z and rises toward -z, so that the camera
// circling above it passes clear of it.
constexpr V3 crown_hub = {0, -20, -30};
constexpr V3 crown_rim[6] = {{0, 106, -80}, {62, 95, -40}, {70, 0, 35},
                             {-22, 5, 80},  {-70, 45, 40}, {-60, 100, -45}};
constexpr double crown_inset = 0.2, crown_inner_scale = 0.8;

Mesh mesh_2() {
  const MeshTarget& t = target(2);
  std::vector<V3> v(std::begin(crown_rim), std::end(crown_rim));
  v.push_back(crown_hub);
  std::vector<std::vector<int>> faces = {{0, 1, 2, 3, 4, 5}};
  for (int i = 0; i < 6; ++i) faces.push_back({6, i, (i + 1) % 6});
  V3 centre = {0, 0, 0};
  for (V3 p : v) centre = centre + p;
  centre = centre * (1.0 / v.size());
  orient_faces(v, faces, centre);
  QuadMesh q = polyhedron_frame(v, faces, crown_inset,
                                std::vector<double>(v.size(), crown_inner_scale), centre);
  for (int i = 0; i < 2; ++i) q = catmull_clark(q);
  Mesh m = triangulate(q);
  orient_outward(m);
  split_to_count(m, t.vertices);
  smooth(m, 2);
  return finish(m, t.extent);
}

// Mesh 4: a cage of slender, shallow struts, the frame of a turned, slightly irregular
// truncated octahedron (14 holes, genus 13) whose corners are cut only a little: the struts
// run along three great circles, with a small square ring where two of them cross, around
// eight large holes. Its struts are few and well apart, so that, seen from outside, its plain white
// copy at 0.8 covers little of the zoom glow's source even where front and back struts overlap. It
// is kept compact (clear of radius 55, where the eye of the tumble scene travels, and not much
// beyond it). Six thin spikes reach out to the box faces and set the extents (one of them to
// radius 115); three needles hang from nodes toward the centre, their depth chosen so that
// the innermost point lies 22 from it.
struct CageShape {
  double truncation;          // how far along an octahedron edge its corners are cut
  double inset, inner_scale;  // hole rims inset toward the face centres; radial strut depth
  double wobble;              // irregularity of the node radii
  double clear;               // smallest radius of the frame before the box fit, model units
  double root_width;          // reach of a needle's base, relative to its radius
  double spike_width;         // reach of a spike's base, model units
  double spike_tip;           // points this near a spike's base all move to its tip, model units
  double pinch_reach;         // points this near a needle or spike base are drawn together...
  double pinch_keep;          // ...to this fraction of their distance, so the base stays slim
};
constexpr CageShape cage = {0.15, 0.03, 0.995, 0.06, 60, 0.002, 9, 0.3, 9, 0.3};
// Spike tips on the six faces of the box; the one below reaches radius 115.
constexpr V3 cage_spikes[6] = {{110.9, 9, -6},   {-102.6, -5, 8}, {6, 86.5, 7},
                               {18, -111.9, 19}, {-7, 4, 98.3},   {5, -8, -82.0}};
constexpr int cage_roots[3] = {0, 9, 18};

// Draws the points within `reach` of `centre` toward it: distance d becomes
// d (keep + (1 - keep) d / reach), continuous and monotonic, so nothing folds.
void pinch(Mesh& m, V3 centre, double reach, double keep) {
  for (V3& p : m.p) {
    const double d = length(p - centre);
    if (d > 0 && d < reach) p = centre + (p - centre) * (keep + (1 - keep) * d / reach);
  }
}

// The turn of the cage that best lines nodes up with the six box faces, each
// weighted by how far that face lies from the centre, so that after the box fit no node
// lies beyond radius 115.
std::array<V3, 3> cage_turn(const std::vector<V3>& nodes, const Box& box) {
  std::array<V3, 3> best_turn = rotation(0, 0, 0);
  double best = -1;
  const int steps = 24;
  for (int i = 0; i < steps; ++i)
    for (int j = 0; j < steps; ++j)
      for (int k = 0; k < steps; ++k) {
        auto turn = rotation(2 * pi * i / steps, pi * j / steps, 2 * pi * k / steps);
        double worst = 1;
        const V3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        const double reach[6] = {box.hi.x, -box.lo.x, box.hi.y, -box.lo.y, box.hi.z, -box.lo.z};
        for (int a = 0; a < 6; ++a) {
          double c = -1;
          for (V3 n : nodes) c = std::max(c, dot(rotate(turn, n), axes[a]));
          worst = std::min(worst, c - reach[a] / 115);
        }
        if (worst > best) {
          best = worst;
          best_turn = turn;
        }
      }
  return best_turn;
}

Mesh mesh_4() {
  const MeshTarget& t = target(4);
  // The nodes of a truncated octahedron: near each of the six axis points, one node toward
  // each of its four neighbours, `cage.truncation` of the way along the edge.
  const V3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<V3> v;
  std::map<std::pair<int, int>, int> node;  // (axis point, neighbour) -> node
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      if (j / 2 != i / 2) {
        node[{i, j}] = int(v.size());
        v.push_back(normalized(axes[i] * (1 - cage.truncation) + axes[j] * cage.truncation));
      }
  // Faces: a small square around each axis point, a large hexagon over each octant, each
  // loop ordered around its direction.
  std::vector<std::pair<V3, std::vector<int>>> loops;
  for (int i = 0; i < 6; ++i) {
    std::vector<int> f;
    for (int j = 0; j < 6; ++j)
      if (j / 2 != i / 2) f.push_back(node[{i, j}]);
    loops.push_back({axes[i], f});
  }
  for (int x = 0; x < 2; ++x)
    for (int y = 2; y < 4; ++y)
      for (int z = 4; z < 6; ++z)
        loops.push_back(
            {normalized(axes[x] + axes[y] + axes[z]),
             {node[{x, y}], node[{y, x}], node[{y, z}], node[{z, y}], node[{z, x}], node[{x, z}]}});
  std::vector<std::vector<int>> faces;
  for (auto& [n, f] : loops) {
    V3 e1 = normalized(cross(n, std::abs(n.y) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0}));
    V3 e2 = cross(n, e1);
    std::vector<std::pair<double, int>> members;
    for (int i : f) members.push_back({std::atan2(dot(v[i], e2), dot(v[i], e1)), i});
    std::sort(members.begin(), members.end());
    std::vector<int> loop;
    for (auto& [angle, i] : members) loop.push_back(i);
    faces.push_back(loop);
  }
  std::array<V3, 3> turn = cage_turn(v, t.extent);
  for (V3& p : v) p = rotate(turn, p);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = v[i] * (1 + cage.wobble * value_noise(v[i] * 2.3, 4));
  orient_faces(v, faces, {0, 0, 0});
  // Every edge gets a midpoint node on the sphere, so that the single subdivision step
  // rounds the hole corners only a little and the struts stay slender.
  std::map<std::pair<int, int>, int> midpoint;
  for (auto& f : faces) {
    std::vector<int> loop;
    for (size_t j = 0; j < f.size(); ++j) {
      int a = f[j], b = f[(j + 1) % f.size()];
      auto key = std::minmax(a, b);
      auto it = midpoint.find(key);
      if (it == midpoint.end()) {
        v.push_back(normalized(v[a] + v[b]) * ((length(v[a]) + length(v[b])) / 2));
        it = midpoint.emplace(key, int(v.size()) - 1).first;
      }
      loop.push_back(a);
      loop.push_back(it->second);
    }
    f = loop;
  }
  QuadMesh q =
      polyhedron_frame(v, faces, cage.inset, std::vector<double>(v.size(), cage.inner_scale), {});
  q = catmull_clark(q);
  Mesh frame = triangulate(q);
  orient_outward(frame);
  split_to_count(frame, t.vertices);
  smooth(frame, 2);
  const double scale = cage.clear / min_radius(frame);
  for (V3& p : frame.p) p = p * scale;
  auto cage_with_roots = [&](double root_depth) {
    Mesh m = frame;
    // A needle: the inner-wall point under the node and the few points around it are drawn
    // toward the centre, the tip by `root_depth` of its radius.
    for (int r : cage_roots) {
      V3 n = normalized(v[r]);
      int tip = -1;
      for (int i = 0; i < int(m.p.size()); ++i)
        if (dot(normalized(m.p[i]), n) > std::cos(0.08) &&
            (tip < 0 || length(m.p[i]) < length(m.p[tip])))
          tip = i;
      if (tip < 0) fail("mesh 4: no inner-wall point under a needle root");
      V3 base = m.p[tip];
      pinch(m, base, cage.pinch_reach, cage.pinch_keep);
      for (V3& p : m.p) {
        double d = length(p - base) / (cage.root_width * length(base));
        if (d < 1) p = p * (1 - root_depth * (1 - d) * (1 - d));
      }
    }
    // A spike: the outermost point toward the tip, and the points around it, are drawn out
    // to the tip.
    for (V3 tip : cage_spikes) {
      V3 n = normalized(tip);
      int top = 0;
      for (int i = 0; i < int(m.p.size()); ++i)
        if (dot(m.p[i], n) > dot(m.p[top], n)) top = i;
      V3 base = m.p[top];
      pinch(m, base, cage.pinch_reach, cage.pinch_keep);
      for (V3& p : m.p) {
        double d = std::max(0.0, length(p - base) - cage.spike_tip) / cage.spike_width;
        if (d < 1) p = p + (tip - base) * ((1 - d) * (1 - d));
      }
    }
    fit_extents(m, t.extent);
    return m;
  };
  double lo = 0, hi = 0.95;
  for (int i = 0; i < 24; ++i) {
    double mid = (lo + hi) / 2;
    (min_radius(cage_with_roots(mid)) < 22 ? hi : lo) = mid;
  }
  return finish(cage_with_roots(lo), t.extent);
}

// The cloud: a fat pretzel with two holes through y, its outline rounded toward an ellipse.
struct PretzelShape {
  int cells_x, cells_z;          // the slab before subdivision
  CellRect holes[2];             // half-open cell ranges
  int subdivisions, smoothing;   // Catmull-Clark steps; Taubin rounds after the splits
  double hole_x;                 // hole centres at x = -hole_x and +hole_x, z = 0 (unit slab)
  double hole_push, hole_reach;  // widening of the holes: strength, squared reach
  int profile_rounds;            // box fit and ellipsoid profile, alternated
  double rim_room;               // squared ellipsoid radius at the rim (above 1: a rounded rim)
};
constexpr PretzelShape pretzel = {
    5, 4, {{1, 1, 2, 3}, {3, 1, 4, 3}}, 2, 2, 0.42, 1.0, 0.16, 4, 1.04,
};

}  // namespace

Mesh build_mesh(int list) {
  struct Recipe {
    int list;
    Mesh (*build)();
  };
  constexpr Recipe recipes[] = {{1, mesh_1},   {2, mesh_2},   {4, mesh_4},   {6, mesh_6},
                                {7, mesh_7},   {8, mesh_8},   {9, mesh_9},   {13, mesh_13},
                                {14, mesh_14}, {15, mesh_15}, {17, mesh_17}, {18, mesh_18}};
  for (const Recipe& r : recipes)
    if (r.list == list) return r.build();
  fail("no recipe for that list number");
}

Mesh build_cloud() {
  QuadMesh q = holed_slab(pretzel.cells_x, pretzel.cells_z, {pretzel.holes[0], pretzel.holes[1]});
  for (int i = 0; i < pretzel.subdivisions; ++i) q = catmull_clark(q);
  Mesh m = triangulate(q);
  orient_outward(m);
  split_to_count(m, cloud_target.vertices);
  smooth(m, pretzel.smoothing);
  fit_extents(m, {{-1, -1, -1}, {1, 1, 1}});
  // Widen the two holes: push points away from each hole centre, most strongly near it.
  for (V3& p : m.p)
    for (double hx : {-pretzel.hole_x, pretzel.hole_x}) {
      double dx = p.x - hx, dz = p.z;
      double f = pretzel.hole_push * std::exp(-(dx * dx + dz * dz) / pretzel.hole_reach);
      p.x += dx * f;
      p.z += dz * f;
    }
  // Square to disc; then, at full size, the thickness follows the ellipsoid through the
  // extents, keeping a rounded rim.
  for (V3& p : m.p)
    p = {p.x * std::sqrt(1 - p.z * p.z / 2), p.y, p.z * std::sqrt(1 - p.x * p.x / 2)};
  const Box& box = cloud_target.extent;
  for (int round = 0; round < pretzel.profile_rounds; ++round) {
    fit_extents(m, box);
    for (V3& p : m.p) {
      double ex = p.x / (p.x < 0 ? -box.lo.x : box.hi.x);
      double ez = p.z / (p.z < 0 ? -box.lo.z : box.hi.z);
      double ey = p.y / (p.y < 0 ? -box.lo.y : box.hi.y);
      double room = std::sqrt(std::max(0.0, pretzel.rim_room - ex * ex - ez * ez));
      if (std::abs(ey) > room) p.y *= room / std::abs(ey);
    }
  }
  return finish(m, cloud_target.extent);
}
