// The compiled-in meshes and point cloud: counts, layouts, normals, winding, extents,
// topology and the clearances the scenes need.
#include "assets/mesh_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "recipes.h"

namespace {

struct P3 {
  double x, y, z;
};
P3 operator-(P3 a, P3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P3 operator+(P3 a, P3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
P3 operator*(P3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double dot(P3 a, P3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
P3 cross(P3 a, P3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(P3 a) {
  return std::sqrt(dot(a, a));
}
P3 normalized(P3 a) {
  return a * (1 / length(a));
}

// What a mesh must be, from its recipe's target (tools/gen_meshes/recipes.h) and its counts:
// a closed orientable surface has V - E + F = V - F / 2 even and at most 2 per component, so a
// mesh whose counts give an odd sum has boundary edges, and one whose counts give 2c with
// c > 1 has at least c components (the recipes build exactly that many).
struct Expected {
  int list;
  int records;  // vertex records: one per corner, or one per distinct position
  int triangles;
  bool per_corner;
  int distinct;  // distinct positions
  P3 lo, hi;     // extent, model units
  int euler;     // V - E + F over the welded positions
  bool closed;   // no boundary edges
  int components;
};

Expected expected_of(const MeshTarget& target) {
  Expected e;
  e.list = target.list;
  e.triangles = target.triangles;
  e.per_corner = target.per_corner;
  e.distinct = target.vertices;
  e.records = target.per_corner ? 3 * target.triangles : target.vertices;
  e.lo = {target.extent.lo.x, target.extent.lo.y, target.extent.lo.z};
  e.hi = {target.extent.hi.x, target.extent.hi.y, target.extent.hi.z};
  const bool whole_edges = target.triangles % 2 == 0;
  const int closed_euler = target.vertices - target.triangles / 2;
  e.closed = whole_edges && closed_euler % 2 == 0;
  // An open mesh: one boundary loop of four edges (two triangles taken out of a closed one).
  e.euler =
      e.closed ? closed_euler : target.vertices - (3 * target.triangles + 4) / 2 + target.triangles;
  e.components = e.closed && closed_euler > 2 ? closed_euler / 2 : 1;
  return e;
}

const std::array<Expected, mesh_count> expected = [] {
  std::array<Expected, mesh_count> all;
  for (int i = 0; i < mesh_count; ++i) all[i] = expected_of(mesh_targets[i]);
  return all;
}();

const MeshData& mesh_by_list(int list) {
  for (const MeshData& m : mesh_table)
    if (m.list == list) return m;
  std::abort();
}

P3 position(const MeshData& m, int i) {
  return {m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]};
}
P3 normal(const MeshData& m, int i) {
  return {m.normals[3 * i], m.normals[3 * i + 1], m.normals[3 * i + 2]};
}

// Face normal of the stored corners: normalize((c - a) x (b - a)).
P3 face_normal(P3 a, P3 b, P3 c) {
  return normalized(cross(c - a, b - a));
}

// Triangles over welded vertices: records with bit-identical positions become one vertex.
struct Welded {
  std::vector<P3> points;
  std::vector<std::array<int, 3>> tris;
};

Welded weld(const std::vector<P3>& corners) {
  Welded w;
  std::map<std::array<float, 3>, int> ids;
  for (size_t i = 0; i < corners.size(); i += 3) {
    std::array<int, 3> t;
    for (int j = 0; j < 3; ++j) {
      P3 p = corners[i + j];
      std::array<float, 3> key = {float(p.x), float(p.y), float(p.z)};
      auto [it, added] = ids.try_emplace(key, int(w.points.size()));
      if (added) w.points.push_back(p);
      t[j] = it->second;
    }
    w.tris.push_back(t);
  }
  return w;
}

std::vector<P3> corners_of(const MeshData& m) {
  std::vector<P3> c;
  for (int i = 0; i < m.index_count; ++i) c.push_back(position(m, int(m.indices[i])));
  return c;
}

std::vector<P3> corners_of_cloud() {
  std::vector<P3> c;
  for (const vec4& p : cloud_points) c.push_back({p.x, p.y, p.z});
  return c;
}

struct Topology {
  int vertices, edges, faces;
  int boundary_edges;     // undirected edges on one triangle
  int overused_edges;     // undirected edges on three or more triangles
  int repeated_directed;  // directed edges that occur more than once
  int components;
  std::vector<int> component_euler;
};

Topology topology(const Welded& w) {
  Topology t{};
  t.vertices = int(w.points.size());
  t.faces = int(w.tris.size());
  std::map<std::pair<int, int>, int> undirected, directed;
  for (const auto& tri : w.tris)
    for (int j = 0; j < 3; ++j) {
      int a = tri[j], b = tri[(j + 1) % 3];
      ++directed[{a, b}];
      ++undirected[{std::min(a, b), std::max(a, b)}];
    }
  t.edges = int(undirected.size());
  for (auto& [e, n] : undirected) {
    t.boundary_edges += n == 1;
    t.overused_edges += n > 2;
  }
  for (auto& [e, n] : directed) t.repeated_directed += n > 1;
  // Components by union-find over triangle corners.
  std::vector<int> parent(t.vertices);
  for (int i = 0; i < t.vertices; ++i) parent[i] = i;
  std::function<int(int)> root = [&](int i) {
    return parent[i] == i ? i : parent[i] = root(parent[i]);
  };
  for (const auto& tri : w.tris) {
    parent[root(tri[1])] = root(tri[0]);
    parent[root(tri[2])] = root(tri[0]);
  }
  std::map<int, std::array<int, 3>> per;  // root -> V, E, F
  for (int i = 0; i < t.vertices; ++i) ++per[root(i)][0];
  for (auto& [e, n] : undirected) ++per[root(e.first)][1];
  for (const auto& tri : w.tris) ++per[root(tri[0])][2];
  t.components = int(per.size());
  for (auto& [r, c] : per) t.component_euler.push_back(c[0] - c[1] + c[2]);
  return t;
}

double signed_volume(const Welded& w) {
  double v = 0;
  for (const auto& t : w.tris) v += dot(w.points[t[0]], cross(w.points[t[1]], w.points[t[2]]));
  return v / 6;
}

// Distance from the origin to the surface along d (the farthest hit), 0 when missed.
double ray_radius(const MeshData& m, P3 d) {
  double best = 0;
  for (int i = 0; i < m.index_count; i += 3) {
    P3 a = position(m, int(m.indices[i])), b = position(m, int(m.indices[i + 1])),
       c = position(m, int(m.indices[i + 2]));
    P3 e1 = b - a, e2 = c - a, h = cross(d, e2);
    double det = dot(e1, h);
    if (std::abs(det) < 1e-12) continue;
    P3 s = a * -1.0;
    double u = dot(s, h) / det;
    if (u < 0 || u > 1) continue;
    P3 q = cross(s, e1);
    double v = dot(d, q) / det;
    if (v < 0 || u + v > 1) continue;
    best = std::max(best, dot(e2, q) / det);
  }
  return best;
}

// Evenly spread unit directions (golden-angle spiral).
std::vector<P3> spiral_directions(int n) {
  std::vector<P3> d;
  for (int i = 0; i < n; ++i) {
    double y = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - y * y), a = i * 2.399963229728653;
    d.push_back({r * std::cos(a), y, r * std::sin(a)});
  }
  return d;
}

double distance_to_segment(P3 p, P3 a, P3 b) {
  P3 ab = b - a;
  double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
  return length(p - (a + ab * t));
}

class MeshTable : public ::testing::TestWithParam<int> {
 protected:
  const Expected& want() const { return expected[GetParam()]; }
  const MeshData& mesh() const { return mesh_table[GetParam()]; }
};

TEST_P(MeshTable, CountsAndIndexRanges) {
  const MeshData& m = mesh();
  EXPECT_EQ(m.list, mesh_lists[GetParam()]);
  EXPECT_EQ(m.list, want().list);
  EXPECT_EQ(m.vertex_count, want().records);
  EXPECT_EQ(m.index_count, 3 * want().triangles);
  for (int i = 0; i < m.index_count; ++i) {
    ASSERT_LT(m.indices[i], std::uint32_t(m.vertex_count)) << "index " << i;
    if (want().per_corner) {
      ASSERT_EQ(m.indices[i], std::uint32_t(i)) << "index " << i;
    }
  }
}

TEST_P(MeshTable, DistinctPositions) {
  const MeshData& m = mesh();
  std::set<std::array<std::uint32_t, 3>> seen;
  for (int i = 0; i < m.vertex_count; ++i) {
    std::array<std::uint32_t, 3> bits;
    std::memcpy(bits.data(), m.positions + 3 * i, sizeof bits);
    seen.insert(bits);
  }
  EXPECT_EQ(int(seen.size()), want().distinct);
  if (!want().per_corner) {
    std::vector<char> used(m.vertex_count, 0);
    for (int i = 0; i < m.index_count; ++i) used[m.indices[i]] = 1;
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), m.vertex_count) << "unreferenced records";
  }
}

TEST_P(MeshTable, ExtentsMatchTheTable) {
  const MeshData& m = mesh();
  P3 lo = position(m, 0), hi = lo;
  for (int i = 0; i < m.vertex_count; ++i) {
    P3 p = position(m, i);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  EXPECT_NEAR(lo.x, want().lo.x, 0.05);
  EXPECT_NEAR(lo.y, want().lo.y, 0.05);
  EXPECT_NEAR(lo.z, want().lo.z, 0.05);
  EXPECT_NEAR(hi.x, want().hi.x, 0.05);
  EXPECT_NEAR(hi.y, want().hi.y, 0.05);
  EXPECT_NEAR(hi.z, want().hi.z, 0.05);
}

TEST_P(MeshTable, NormalsHaveUnitLength) {
  const MeshData& m = mesh();
  for (int i = 0; i < m.vertex_count; ++i)
    ASSERT_NEAR(length(normal(m, i)), 1.0, 1e-5) << "record " << i;
}

TEST_P(MeshTable, ClockwiseSeenFromTheNormalSide) {
  const MeshData& m = mesh();
  int against = 0;
  for (int i = 0; i < m.index_count; i += 3) {
    int ia = int(m.indices[i]), ib = int(m.indices[i + 1]), ic = int(m.indices[i + 2]);
    P3 f = face_normal(position(m, ia), position(m, ib), position(m, ic));
    for (int v : {ia, ib, ic}) {
      P3 n = normal(m, v);
      if (want().per_corner) {
        ASSERT_NEAR(n.x, f.x, 1e-5) << "triangle " << i / 3;
        ASSERT_NEAR(n.y, f.y, 1e-5) << "triangle " << i / 3;
        ASSERT_NEAR(n.z, f.z, 1e-5) << "triangle " << i / 3;
      } else {
        against += dot(n, f) <= 0;
      }
    }
  }
  EXPECT_LE(against, m.index_count / 100) << "corners whose normal opposes the face";
}

// Every mesh stores normals that point into the solid; triangles are therefore
// counter-clockwise seen from outside and the signed volume is positive.
TEST_P(MeshTable, NormalsPointInwards) {
  const MeshData& m = mesh();
  Welded w = weld(corners_of(m));
  EXPECT_GT(signed_volume(w), 0);
  if (want().list == 1 || want().list == 6 || want().list == 8 || want().list == 17 ||
      want().list == 18) {
    P3 c = {0, 0, 0};
    for (int i = 0; i < m.vertex_count; ++i) c = c + position(m, i);
    c = c * (1.0 / m.vertex_count);
    int inward = 0;
    for (int i = 0; i < m.vertex_count; ++i) inward += dot(normal(m, i), position(m, i) - c) < 0;
    EXPECT_GE(inward, 0.9 * m.vertex_count);
  }
}

TEST_P(MeshTable, TopologyOverWeldedPositions) {
  Welded w = weld(corners_of(mesh()));
  Topology t = topology(w);
  EXPECT_EQ(t.vertices - t.edges + t.faces, want().euler);
  EXPECT_EQ(t.overused_edges, 0);
  EXPECT_EQ(t.repeated_directed, 0) << "inconsistent orientation";
  EXPECT_EQ(t.components, want().components);
  if (want().closed) {
    EXPECT_EQ(t.boundary_edges, 0);
    for (int e : t.component_euler) EXPECT_EQ(e % 2, 0);
  } else {
    EXPECT_GT(t.boundary_edges, 0);
  }
}

TEST_P(MeshTable, NoDegenerateTriangles) {
  std::vector<P3> c = corners_of(mesh());
  for (size_t i = 0; i < c.size(); i += 3)
    ASSERT_GT(0.5 * length(cross(c[i + 1] - c[i], c[i + 2] - c[i])), 1e-6) << "triangle " << i / 3;
}

INSTANTIATE_TEST_SUITE_P(AllMeshes, MeshTable, ::testing::Range(0, mesh_count),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "list" + std::to_string(expected[info.param].list);
                         });

std::pair<double, double> radius_range(const MeshData& m) {
  double lo = 1e30, hi = 0;
  for (int i = 0; i < m.vertex_count; ++i) {
    double r = length(position(m, i));
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  return {lo, hi};
}

TEST(MeshShapes, RadiiFromTheOrigin) {
  struct Case {
    int list;
    double lo, hi, tolerance;
  };
  for (Case c : {Case{6, 96.5, 135, 0.5}, Case{4, 22, 115, 2}, Case{15, 7.5, 128, 1}}) {
    auto [lo, hi] = radius_range(mesh_by_list(c.list));
    EXPECT_NEAR(lo, c.lo, c.tolerance) << "mesh " << c.list;
    EXPECT_NEAR(hi, c.hi, c.tolerance) << "mesh " << c.list;
  }
  EXPECT_LE(radius_range(mesh_by_list(17)).second, 94);
  EXPECT_NEAR(radius_range(mesh_by_list(18)).second, 93.2, 1);
  const MeshData& m8 = mesh_by_list(8);
  for (int i = 0; i < 3 * m8.vertex_count; ++i) EXPECT_LE(std::abs(m8.positions[i]), 112);
}

// Mesh 6 is drawn with depth testing off from the origin and must show each direction
// once; the other sphere-like bodies are built over the sphere too, so a face turned away
// from the origin is a fold.
TEST(MeshShapes, SphereLikeBodiesAreStarShapedAboutTheOrigin) {
  for (int list : {1, 6, 7, 8, 17, 18}) {
    const MeshData& m = mesh_by_list(list);
    for (int i = 0; i < m.index_count; i += 3) {
      P3 a = position(m, int(m.indices[i]));
      P3 f = face_normal(a, position(m, int(m.indices[i + 1])), position(m, int(m.indices[i + 2])));
      ASSERT_LT(dot(a, f), 0) << "mesh " << list << " triangle " << i / 3;
    }
  }
}

// Oriented frames are built from these directions; one along y has no frame.
TEST(MeshShapes, NoNormalAlongTheYAxis) {
  for (int list : {8, 13}) {
    const MeshData& m = mesh_by_list(list);
    for (int i = 0; i < m.vertex_count; ++i) {
      P3 n = normal(m, i);
      ASSERT_GE(std::hypot(n.x, n.z), 1e-3) << "mesh " << list << " record " << i;
    }
  }
  const MeshData& m8 = mesh_by_list(8);
  for (int i = 0; i < m8.vertex_count; ++i) {
    P3 p = position(m8, i);
    EXPECT_GE(std::hypot(p.x, p.z), 1) << "record " << i;
  }
}

TEST(MeshShapes, EyeClearances) {
  const MeshData& m13 = mesh_by_list(13);
  for (int i = 0; i < m13.vertex_count; ++i) {
    P3 p = position(m13, i);
    ASSERT_LT(std::hypot(p.x, p.y), 49.5) << "mesh 13 record " << i;
  }
  const MeshData& m7 = mesh_by_list(7);
  for (int i = 0; i < m7.vertex_count; ++i) {
    P3 p = position(m7, i);
    if (std::abs(p.y) >= 45 && std::abs(p.y) <= 55) {
      ASSERT_LT(std::hypot(p.x, p.z), 70) << "mesh 7 record " << i;
    }
  }
  struct Band {
    int list;
    double lo, hi;
  };
  // Mesh 4: the tumble camera travels at radius 50 inside the cage.
  for (Band b : {Band{4, 45, 55}, Band{14, 45, 65}, Band{15, 68, 82}}) {
    const MeshData& m = mesh_by_list(b.list);
    for (int i = 0; i < m.vertex_count; ++i) {
      double r = length(position(m, i));
      ASSERT_FALSE(r >= b.lo && r <= b.hi) << "mesh " << b.list << " record " << i << " at " << r;
    }
  }
  // The camera path around mesh 2 before it is thrown out of the tube.
  const P3 path[] = {{0, -25, 100},  {51, 57, 51},   {0, 109, 0},
                     {-36, 116, 12}, {-69, 110, 69}, {-69, 103, 95}};
  const MeshData& m2 = mesh_by_list(2);
  double nearest = 1e30;
  for (int i = 0; i < m2.vertex_count; ++i)
    for (size_t s = 0; s + 1 < std::size(path); ++s)
      nearest = std::min(nearest, distance_to_segment(position(m2, i), path[s], path[s + 1]));
  EXPECT_GE(nearest, 5);
}

// The closing scene's wave lights the points within half a unit of its radius; the shells
// around the camera (radius above 82) run all around the view, so they keep a minority of the
// vertices and the wave passing through them does not flood the glow.
TEST(MeshShapes, ShellsAroundTheFinaleCameraHoldFewVertices) {
  const MeshData& m15 = mesh_by_list(15);
  std::vector<P3> outer;
  for (int i = 0; i < m15.vertex_count; ++i)
    if (length(position(m15, i)) > 82) outer.push_back(position(m15, i));
  const size_t distinct = weld(outer).points.size();
  const int positions =
      expected[std::find(mesh_lists.begin(), mesh_lists.end(), 15) - mesh_lists.begin()].distinct;
  EXPECT_LT(double(distinct), 0.35 * positions) << distinct << " of " << positions << " positions";
}

// True when the ray o + s d (s > 0) crosses the triangle a, b, c.
bool ray_hits(P3 o, P3 d, P3 a, P3 b, P3 c) {
  P3 e1 = b - a, e2 = c - a, h = cross(d, e2);
  double det = dot(e1, h);
  if (std::abs(det) < 1e-12) return false;
  P3 s = o - a;
  double u = dot(s, h) / det;
  if (u < 0 || u > 1) return false;
  P3 q = cross(s, e1);
  double v = dot(d, q) / det;
  return v >= 0 && u + v <= 1 && dot(e2, q) / det > 0;
}

// The zoom-glow scene views mesh 4 from 150 units, draws a plain white copy at 0.8 inside it
// and blurs both into a strong glow: a cage that fills much of the view (or lets much of the
// white copy show) saturates the frame. Rays over the cone that holds the bounding sphere,
// from the six axis directions: the cage and its white copy together must stay sparse (the
// slender, shallow cage lets through over nine rays in ten; its thicker predecessor, which
// the glow turned into a white blob, stopped one in eight).
TEST(MeshShapes, CageIsSparseSeenFromTheZoomCamera) {
  const MeshData& m = mesh_by_list(4);
  const P3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const int n = 32;
  const double reach = std::tan(std::asin(115.0 / 150.0));
  int rays = 0, hits = 0;
  for (P3 w : axes) {
    P3 side = std::abs(w.y) < 0.9 ? P3{0, 1, 0} : P3{1, 0, 0};
    P3 u = normalized(cross(w, side)), v = cross(w, u);
    P3 eye = w * 150.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double x = reach * (2 * (i + 0.5) / n - 1), y = reach * (2 * (j + 0.5) / n - 1);
        if (x * x + y * y > reach * reach) continue;
        P3 d = normalized(w * -1.0 + u * x + v * y);
        ++rays;
        for (int k = 0; k < m.index_count; k += 3) {
          P3 a = position(m, int(m.indices[k])), b = position(m, int(m.indices[k + 1])),
             c = position(m, int(m.indices[k + 2]));
          if (ray_hits(eye, d, a, b, c) || ray_hits(eye * 1.25, d, a, b, c)) {
            ++hits;
            break;
          }
        }
      }
  }
  EXPECT_LT(double(hits) / rays, 0.1) << hits << " of " << rays << " rays hit";
}

// Mesh 18, drawn 1.1 times larger, is the shell around mesh 17.
TEST(MeshShapes, EnlargedShellEnclosesTheCore) {
  const MeshData& core = mesh_by_list(17);
  const MeshData& shell = mesh_by_list(18);
  for (P3 d : spiral_directions(400)) {
    double r17 = ray_radius(core, d), r18 = ray_radius(shell, d);
    ASSERT_GT(r17, 0);
    ASSERT_GT(1.1 * r18, r17 + 4) << "direction " << d.x << " " << d.y << " " << d.z;
  }
}

TEST(CloudPoints, RecordsAndLayout) {
  std::set<std::array<std::uint32_t, 3>> seen;
  for (const vec4& p : cloud_points) {
    ASSERT_EQ(p.w, 0.0f);
    std::array<std::uint32_t, 3> bits;
    std::memcpy(bits.data(), &p, sizeof bits);
    seen.insert(bits);
  }
  EXPECT_EQ(cloud_point_count, 6228);
  EXPECT_EQ(seen.size(), 1036u);
}

TEST(CloudPoints, ExtentsAndRoundedOutline) {
  P3 lo = {1e30, 1e30, 1e30}, hi = {-1e30, -1e30, -1e30};
  for (const vec4& p : cloud_points) {
    lo = {std::min(lo.x, double(p.x)), std::min(lo.y, double(p.y)), std::min(lo.z, double(p.z))};
    hi = {std::max(hi.x, double(p.x)), std::max(hi.y, double(p.y)), std::max(hi.z, double(p.z))};
    double e = std::pow(p.x / 102.0, 2) + std::pow(p.y / 75.0, 2) + std::pow(p.z / 104.0, 2);
    ASSERT_LT(e, 1.1) << "point " << p.x << " " << p.y << " " << p.z << " outside the outline";
  }
  EXPECT_NEAR(lo.x, -102.3, 0.05);
  EXPECT_NEAR(lo.y, -73.2, 0.05);
  EXPECT_NEAR(lo.z, -104.5, 0.05);
  EXPECT_NEAR(hi.x, 100.9, 0.05);
  EXPECT_NEAR(hi.y, 76.1, 0.05);
  EXPECT_NEAR(hi.z, 101.3, 0.05);
}

// Genus 2, closed, consistently wound so that culling shows its outside.
TEST(CloudPoints, ClosedGenusTwoSurfaceWoundForCulling) {
  Welded w = weld(corners_of_cloud());
  Topology t = topology(w);
  EXPECT_EQ(t.faces, 2076);
  EXPECT_EQ(t.vertices - t.edges + t.faces, -2);
  EXPECT_EQ(t.boundary_edges, 0);
  EXPECT_EQ(t.overused_edges, 0);
  EXPECT_EQ(t.repeated_directed, 0);
  EXPECT_EQ(t.components, 1);
  EXPECT_GT(signed_volume(w), 0);
  std::vector<P3> c = corners_of_cloud();
  for (size_t i = 0; i < c.size(); i += 3)
    ASSERT_GT(0.5 * length(cross(c[i + 1] - c[i], c[i + 2] - c[i])), 1e-6) << "triangle " << i / 3;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two runs of the generator write the same bytes, and the build used exactly those.
TEST(MeshGenerator, OutputIsDeterministic) {
  // Names of this process's own, so runs of the suite beside each other do not share files.
  const std::string base = ::testing::TempDir() + "mesh_data_" + std::to_string(getpid());
  const std::string a = base + "_a.cpp", b = base + "_b.cpp";
  ASSERT_EQ(std::system((std::string(GEN_MESHES_PATH) + " " + a).c_str()), 0);
  ASSERT_EQ(std::system((std::string(GEN_MESHES_PATH) + " " + b).c_str()), 0);
  std::string first = read_file(a);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, read_file(b));
  EXPECT_EQ(first, read_file(MESH_DATA_PATH));
  std::remove(a.c_str());
  std::remove(b.c_str());
}

}  // namespace
