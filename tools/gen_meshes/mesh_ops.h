// Building blocks for the mesh recipes: base shapes of a chosen topology, subdivision,
// vertex-count fitting, smoothing, the extent fit and the stored normals.
// Triangles are counter-clockwise seen from outside, so with normals pointing into the solid
// they are clockwise seen from the normals' side: face normal = normalize((c - a) x (b - a)).
#pragma once
#include <array>
#include <cmath>
#include <functional>
#include <vector>

struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline double dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(V3 a) {
  return std::sqrt(dot(a, a));
}
inline V3 normalized(V3 a) {
  double l = length(a);
  return l > 0 ? a * (1 / l) : a;
}

using Tri = std::array<int, 3>;
using Quad = std::array<int, 4>;

struct Mesh {
  std::vector<V3> p;
  std::vector<Tri> t;
};

struct QuadMesh {
  std::vector<V3> p;
  std::vector<Quad> q;
};

// Axis-aligned target box, model units.
struct Box {
  V3 lo, hi;
};

// Icosahedron with every face cut into freq^2 triangles, on the unit sphere:
// 10 freq^2 + 2 vertices. The whole sphere is turned by `turn` (rows of a rotation).
Mesh geodesic_sphere(int freq, const std::array<V3, 3>& turn);

// Rotation taking unit vector `from` onto unit vector `to`.
std::array<V3, 3> rotation_between(V3 from, V3 to);

// Rotation matrix rows from yaw (about y), pitch (about x) and roll (about z), radians.
std::array<V3, 3> rotation(double yaw, double pitch, double roll);
V3 rotate(const std::array<V3, 3>& m, V3 v);

// One Catmull-Clark step on a closed all-quad mesh.
QuadMesh catmull_clark(const QuadMesh& m);

// Splits every quad along its shorter diagonal.
Mesh triangulate(const QuadMesh& m);

// The solid wire frame of a polyhedron: each face becomes a hole whose rim is inset by
// `inset` (0..1 toward the face centre); the inner wall is the outer one scaled by
// `inner_scale[v]` about `centre` around polyhedron vertex v. Faces are counter-clockwise
// loops seen from outside. Genus = face count - 1.
QuadMesh polyhedron_frame(const std::vector<V3>& verts, const std::vector<std::vector<int>>& faces,
                          double inset, const std::vector<double>& inner_scale, V3 centre);

// A slab of nx by nz unit cells in the xz-plane, one cell thick (y from -0.5 to 0.5),
// with rectangular holes cut through y. Holes must not touch each other or the rim.
struct CellRect {
  int x0, z0, x1, z1;  // half-open cell range
};
QuadMesh holed_slab(int nx, int nz, const std::vector<CellRect>& holes);

// Splits interior edges, longest first, until the mesh has `target` vertices. Each new
// vertex is the edge midpoint passed through `place` (identity when empty).
void split_to_count(Mesh& m, int target, const std::function<V3(V3)>& place = {});

// Taubin smoothing (shrink-free Laplacian), `rounds` pairs of steps.
void smooth(Mesh& m, int rounds);

// Evens out vertex spacing of a unit-sphere mesh; vertices stay on the sphere.
void relax_on_sphere(Mesh& m, int rounds);

// Signed volume (sum of a . (b x c) / 6): positive for a closed mesh wound counter-clockwise
// seen from outside.
double signed_volume(const Mesh& m);

// Reverses every triangle when the signed volume is negative.
void orient_outward(Mesh& m);

// Maps each axis affinely so that the vertex min and max equal the box.
void fit_extents(Mesh& m, const Box& box);

// Rounds every coordinate to float, as it will be stored.
void round_to_float(Mesh& m);

// Unit vertex normals pointing into the solid: angle-weighted face normals, reversed.
std::vector<V3> inward_normals(const Mesh& m);

// Smooth value noise in [-1, 1] with unit feature size; fixed hash, no state.
double value_noise(V3 p, int seed);
