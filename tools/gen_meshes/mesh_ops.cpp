/*
 * Builds closed quad and triangle meshes, refines them and measures them, all on plain vertex and
 * index lists. A shape starts either as a triangle sphere or as a quad mesh, which is subdivided
 * and then cut into triangles; from there vertices are added by edge splits, moved by smoothing,
 * stretched to a box and rounded. The steps share no state and find each other's edges through one
 * packed key for an unordered vertex pair. Consistent winding matters throughout, because edge
 * splits, volume and normals depend on it. Broken topology ends the program with a message instead
 * of returning an error.
 */
#include "mesh_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

// The smaller index goes into the high half, so 7-3 and 3-7 both give (3 << 32) | 7. Code that
// unpacks a key therefore gets a < b and has lost the direction of the edge.
std::uint64_t edge_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}

// Undirected edge -> the triangles that use it, in triangle order.
std::unordered_map<std::uint64_t, std::vector<int>> edge_triangles(const Mesh& m) {
  std::unordered_map<std::uint64_t, std::vector<int>> edges;
  // A closed triangle mesh has 1.5 edges per triangle, so two per triangle leaves room without
  // rehashing.
  edges.reserve(m.t.size() * 2);
  for (int i = 0; i < int(m.t.size()); ++i)
    for (int j = 0; j < 3; ++j) edges[edge_key(m.t[i][j], m.t[i][(j + 1) % 3])].push_back(i);
  return edges;
}

// Vertices joined to each vertex by an edge. An edge shared by two triangles is recorded twice, so
// the lists are sorted and made unique; otherwise the averages in the smoothing steps would weigh
// such neighbours double.
std::vector<std::vector<int>> neighbours(const Mesh& m) {
  std::vector<std::vector<int>> n(m.p.size());
  for (const Tri& t : m.t)
    for (int j = 0; j < 3; ++j) {
      n[t[j]].push_back(t[(j + 1) % 3]);
      n[t[j]].push_back(t[(j + 2) % 3]);
    }
  for (auto& list : n) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return n;
}

// Turns t so that it starts with the directed edge a -> b.
Tri starting_with(Tri t, int a, int b) {
  // Cycling the corners keeps the winding. Reaching the end means the edge is absent or runs b ->
  // a here, as happens when two neighbouring triangles are wound inconsistently.
  for (int r = 0; r < 3; ++r) {
    if (t[0] == a && t[1] == b) return t;
    t = {t[1], t[2], t[0]};
  }
  std::fprintf(stderr, "gen_meshes: edge %d-%d not in triangle\n", a, b);
  std::exit(1);
}

// Mixes lattice coordinates and seed in unsigned arithmetic, where wrap-around is well defined, so
// negative coordinates work too.
std::uint32_t hash3(int x, int y, int z, int seed) {
  std::uint32_t h = std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^
                    std::uint32_t(z) * 0xcb1ab31fu ^ std::uint32_t(seed) * 0x165667b1u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

}  // namespace

std::array<V3, 3> rotation(double yaw, double pitch, double roll) {
  double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  double cr = std::cos(roll), sr = std::sin(roll);
  // R = Ry(yaw) * Rx(pitch) * Rz(roll)
  std::array<V3, 3> rz = {V3{cr, -sr, 0}, V3{sr, cr, 0}, V3{0, 0, 1}};
  std::array<V3, 3> rx = {V3{1, 0, 0}, V3{0, cp, -sp}, V3{0, sp, cp}};
  std::array<V3, 3> ry = {V3{cy, 0, sy}, V3{0, 1, 0}, V3{-sy, 0, cy}};
  auto mul = [](const std::array<V3, 3>& a, const std::array<V3, 3>& b) {
    std::array<V3, 3> r;
    for (int i = 0; i < 3; ++i) {
      // Matrices are stored as rows, so the columns of b have to be gathered before the dot
      // products.
      V3 col0 = {b[0].x, b[1].x, b[2].x}, col1 = {b[0].y, b[1].y, b[2].y},
         col2 = {b[0].z, b[1].z, b[2].z};
      r[i] = {dot(a[i], col0), dot(a[i], col1), dot(a[i], col2)};
    }
    return r;
  };
  // The rightmost factor acts first: a vector is rolled, then pitched, then yawed.
  return mul(ry, mul(rx, rz));
}

std::array<V3, 3> rotation_between(V3 from, V3 to) {
  V3 k = cross(from, to);
  // For unit inputs these are the sine and cosine of the angle between them, so no trigonometric
  // call is needed. Inputs of other lengths would not give a rotation.
  double s = length(k), c = dot(from, to);
  if (s < 1e-12) return {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
  k = k * (1 / s);
  // Rodrigues: R = I cos + (1 - cos) k k^T + sin [k]x
  double t = 1 - c;
  return {V3{c + t * k.x * k.x, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y},
          V3{t * k.x * k.y + s * k.z, c + t * k.y * k.y, t * k.y * k.z - s * k.x},
          V3{t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, c + t * k.z * k.z}};
}

V3 rotate(const std::array<V3, 3>& m, V3 v) {
  return {dot(m[0], v), dot(m[1], v), dot(m[2], v)};
}

Mesh geodesic_sphere(int freq, const std::array<V3, 3>& turn) {
  const double g = (1 + std::sqrt(5.0)) / 2;
  const V3 ico[12] = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                      {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
  const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  Mesh m;
  // Finds vertices already made by a neighbouring face, so that faces share them and the sphere is
  // closed.
  std::map<std::tuple<long long, long long, long long>, int> index;
  auto vertex = [&](V3 p) {
    p = normalized(p);
    // Points on a shared edge are computed from different corners and can differ in the last bits.
    // Rounding to 1e-9 gives them the same key, while distinct vertices at practical frequencies
    // lie much farther apart.
    auto key =
        std::make_tuple(std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9));
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    m.p.push_back(p);
    return index[key] = int(m.p.size()) - 1;
  };
  for (const auto& f : faces) {
    V3 a = ico[f[0]], b = ico[f[1]], c = ico[f[2]];
    // Makes the face counter-clockwise seen from outside, whatever order the table lists its
    // corners in; the small triangles inherit this.
    if (dot(cross(b - a, c - a), a + b + c) < 0) std::swap(b, c);
    std::vector<std::vector<int>> id(freq + 1);
    // Row i holds freq + 1 - i points, so the grid is a triangle and id[i][j] exists only for i +
    // j <= freq.
    for (int i = 0; i <= freq; ++i)
      for (int j = 0; i + j <= freq; ++j)
        id[i].push_back(vertex(a + (b - a) * (double(i) / freq) + (c - a) * (double(j) / freq)));
    for (int i = 0; i < freq; ++i)
      for (int j = 0; i + j < freq; ++j) {
        m.t.push_back({id[i][j], id[i + 1][j], id[i][j + 1]});
        // The inverted triangle between two upright ones is missing at the slanted border. With
        // freq = 2 there are 3 upright and 1 inverted, which makes freq^2 = 4.
        if (i + j + 1 < freq) m.t.push_back({id[i + 1][j], id[i + 1][j + 1], id[i][j + 1]});
      }
  }
  // Turning comes last, so vertex numbering and triangles are the same for any turn.
  for (V3& p : m.p) p = rotate(turn, p);
  return m;
}

// Produces one vertex per old vertex, edge and face, and four quads per old quad: a cube with 8
// vertices, 12 edges and 6 faces becomes 26 vertices and 24 quads. Each vertex must belong to a
// face, since the face and edge counts are used as divisors.
QuadMesh catmull_clark(const QuadMesh& m) {
  const int nv = int(m.p.size()), nf = int(m.q.size());
  QuadMesh out;
  std::vector<V3> face_pt(nf);
  for (int f = 0; f < nf; ++f) {
    V3 s = {0, 0, 0};
    for (int v : m.q[f]) s = s + m.p[v];
    face_pt[f] = s * 0.25;
  }
  std::unordered_map<std::uint64_t, std::vector<int>> edge_faces;
  // Edges in the order first met. Edge points are numbered from this list and not from the hash
  // map, whose iteration order is unspecified, so the output is reproducible.
  std::vector<std::uint64_t> edge_order;
  for (int f = 0; f < nf; ++f)
    for (int j = 0; j < 4; ++j) {
      auto k = edge_key(m.q[f][j], m.q[f][(j + 1) % 4]);
      auto& list = edge_faces[k];
      if (list.empty()) edge_order.push_back(k);
      list.push_back(f);
    }
  // New vertex order: old vertices, edge points, face points.
  out.p.resize(nv + edge_order.size() + nf);
  std::unordered_map<std::uint64_t, int> edge_index;
  std::vector<V3> q_sum(nv, {0, 0, 0}), r_sum(nv, {0, 0, 0});
  std::vector<int> valence(nv, 0), face_count(nv, 0);
  for (size_t e = 0; e < edge_order.size(); ++e) {
    auto k = edge_order[e];
    const auto& fs = edge_faces[k];
    if (fs.size() != 2) {
      std::fprintf(stderr, "gen_meshes: catmull_clark needs a closed quad mesh\n");
      std::exit(1);
    }
    int a = int(k >> 32), b = int(k & 0xffffffffu);
    // An edge point averages the two ends and the centres of the two faces beside it, which is why
    // exactly two faces are required.
    out.p[nv + e] = (m.p[a] + m.p[b] + face_pt[fs[0]] + face_pt[fs[1]]) * 0.25;
    edge_index[k] = nv + int(e);
    V3 mid = (m.p[a] + m.p[b]) * 0.5;
    r_sum[a] = r_sum[a] + mid;
    r_sum[b] = r_sum[b] + mid;
    ++valence[a];
    ++valence[b];
  }
  for (int f = 0; f < nf; ++f)
    for (int v : m.q[f]) {
      q_sum[v] = q_sum[v] + face_pt[f];
      ++face_count[v];
    }
  for (int v = 0; v < nv; ++v) {
    double n = valence[v];
    V3 q = q_sum[v] * (1.0 / face_count[v]), r = r_sum[v] * (1.0 / n);
    // With q the mean of the face points and r the mean of the edge midpoints, this is (q + 2r +
    // (n - 3)p) / n. At valence 3 the old position drops out; at valence 4 it has weight 1/4.
    out.p[v] = (q + r * 2 + m.p[v] * (n - 3)) * (1 / n);
  }
  for (int f = 0; f < nf; ++f) out.p[nv + edge_order.size() + f] = face_pt[f];
  for (int f = 0; f < nf; ++f) {
    const Quad& q = m.q[f];
    int fp = nv + int(edge_order.size()) + f;
    for (int j = 0; j < 4; ++j) {
      int next = edge_index[edge_key(q[j], q[(j + 1) % 4])];
      int prev = edge_index[edge_key(q[(j + 3) % 4], q[j])];
      // Corner, edge point after it, face point, edge point before it: this order keeps the
      // winding of the old quad.
      out.q.push_back({q[j], next, fp, prev});
    }
  }
  return out;
}

Mesh triangulate(const QuadMesh& m) {
  Mesh out;
  out.p = m.p;
  for (const Quad& q : m.q) {
    double ac = length(m.p[q[0]] - m.p[q[2]]), bd = length(m.p[q[1]] - m.p[q[3]]);
    // Equal diagonals take the first branch. Both branches keep the winding of the quad.
    if (ac <= bd) {
      out.t.push_back({q[0], q[1], q[2]});
      out.t.push_back({q[0], q[2], q[3]});
    } else {
      out.t.push_back({q[0], q[1], q[3]});
      out.t.push_back({q[1], q[2], q[3]});
    }
  }
  return out;
}

// Vertices are laid out as nv outer points, nv inner points, then for each face of k corners its k
// outer and k inner rim points. With 7 vertices and a first face of 6 corners, base is 14, the
// outer rim is 14..19, the inner rim 20..25, and the next face starts at 26. Faces share the first
// two groups, which joins them into one closed surface; the rim points belong to a single hole.
QuadMesh polyhedron_frame(const std::vector<V3>& verts, const std::vector<std::vector<int>>& faces,
                          double inset, const std::vector<double>& inner_scale, V3 centre) {
  QuadMesh m;
  auto inner = [&](V3 p, int v) { return centre + (p - centre) * inner_scale[v]; };
  const int nv = int(verts.size());
  for (V3 v : verts) m.p.push_back(v);
  for (int v = 0; v < nv; ++v) m.p.push_back(inner(verts[v], v));
  for (const auto& f : faces) {
    const int k = int(f.size());
    V3 c = {0, 0, 0};
    for (int v : f) c = c + verts[v];
    c = c * (1.0 / k);
    const int base = int(m.p.size());
    for (int v : f) m.p.push_back(verts[v] + (c - verts[v]) * inset);
    for (int v : f) m.p.push_back(inner(verts[v] + (c - verts[v]) * inset, v));
    for (int j = 0; j < k; ++j) {
      int jn = (j + 1) % k;
      int po = f[j], pon = f[jn], pi = nv + f[j], pin = nv + f[jn];
      int io = base + j, ion = base + jn, ii = base + k + j, iin = base + k + jn;
      m.q.push_back({po, pon, ion, io});  // outer rim
      m.q.push_back({pi, ii, iin, pin});  // inner rim, facing the centre
      m.q.push_back({io, ion, iin, ii});  // wall of the hole
    }
  }
  return m;
}

QuadMesh holed_slab(int nx, int nz, const std::vector<CellRect>& holes) {
  // Cells outside the grid count as empty, so the outer rim gets its walls by the same rule as the
  // holes.
  auto filled = [&](int i, int k) {
    if (i < 0 || k < 0 || i >= nx || k >= nz) return false;
    for (const CellRect& h : holes)
      if (i >= h.x0 && i < h.x1 && k >= h.z0 && k < h.z1) return false;
    return true;
  };
  QuadMesh m;
  std::map<std::tuple<int, int, int>, int> index;
  auto vertex = [&](int i, int k, int top) {
    auto key = std::make_tuple(i, k, top);
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    m.p.push_back({double(i), top ? 0.5 : -0.5, double(k)});
    return index[key] = int(m.p.size()) - 1;
  };
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) {
      if (!filled(i, k)) continue;
      // This loop is counter-clockwise seen from +y. The bottom quad takes the same corners in
      // reverse to face down.
      const int ci[4] = {i, i, i + 1, i + 1}, ck[4] = {k, k + 1, k + 1, k};
      // Cell across each edge of the top quad, in loop order.
      const int ni[4] = {i - 1, i, i + 1, i}, nk[4] = {k, k + 1, k, k - 1};
      Quad top, bottom;
      for (int j = 0; j < 4; ++j) {
        top[j] = vertex(ci[j], ck[j], 1);
        bottom[3 - j] = vertex(ci[j], ck[j], 0);
      }
      m.q.push_back(top);
      m.q.push_back(bottom);
      for (int j = 0; j < 4; ++j) {
        // A wall is made only toward an empty cell, so filled neighbours have no face between
        // them. A single cell gives top, bottom and 4 walls. Holes meeting at a corner would put
        // four walls on one vertical edge, which catmull_clark rejects.
        if (filled(ni[j], nk[j])) continue;
        int jn = (j + 1) % 4;
        // Runs along the top edge against the direction of the top quad, as neighbouring faces
        // must for consistent winding.
        m.q.push_back({vertex(ci[jn], ck[jn], 1), vertex(ci[j], ck[j], 1), vertex(ci[j], ck[j], 0),
                       vertex(ci[jn], ck[jn], 0)});
      }
    }
  return m;
}

// Adds one vertex and two triangles per split. A mesh already at or above the target is left
// alone, as vertices are not removed. Neighbouring triangles must be wound consistently.
void split_to_count(Mesh& m, int target, const std::function<V3(V3)>& place) {
  while (int(m.p.size()) < target) {
    auto edges = edge_triangles(m);
    struct Candidate {
      double len;
      std::uint64_t key;
    };
    std::vector<Candidate> list;
    for (const auto& [k, tris] : edges) {
      // Border edges have a single triangle and are left unsplit.
      if (tris.size() != 2) continue;
      int a = int(k >> 32), b = int(k & 0xffffffffu);
      list.push_back({length(m.p[a] - m.p[b]), k});
    }
    std::sort(list.begin(), list.end(), [](const Candidate& x, const Candidate& y) {
      // Equal lengths are common on symmetric shapes; ordering them by key keeps the result
      // independent of the hash map's iteration order.
      return x.len != y.len ? x.len > y.len : x.key < y.key;
    });
    // Once a triangle is split, the edge map no longer describes it, so it is skipped until the
    // next round rebuilds the map.
    std::vector<char> touched(m.t.size(), 0);
    // The batch is capped by this number, so the target is not overshot. With 2430 edges and 200
    // vertices to add, the first round makes at most 151 splits, then lengths are measured again.
    int need = target - int(m.p.size());
    // Longest edges first, a small batch per round so the order stays roughly global.
    int budget = std::max(1, std::min(need, int(list.size()) / 16));
    for (size_t i = 0; i < list.size() && budget > 0; ++i) {
      const auto& tris = edges[list[i].key];
      if (touched[tris[0]] || touched[tris[1]]) continue;
      touched[tris[0]] = touched[tris[1]] = 1;
      int a = int(list[i].key >> 32), b = int(list[i].key & 0xffffffffu);
      // Orient so that tris[0] holds a -> b.
      Tri t0 = m.t[tris[0]];
      bool forward = false;
      for (int j = 0; j < 3; ++j) forward |= t0[j] == a && t0[(j + 1) % 3] == b;
      int ta = forward ? tris[0] : tris[1], tb = forward ? tris[1] : tris[0];
      Tri x = starting_with(m.t[ta], a, b), y = starting_with(m.t[tb], b, a);
      V3 mid = (m.p[a] + m.p[b]) * 0.5;
      m.p.push_back(place ? place(mid) : mid);
      int n = int(m.p.size()) - 1;
      // Each half replaces its old triangle in place and the other is appended, so triangle
      // numbers held in the edge map remain valid. x[2] and y[2] are the corners opposite the
      // edge, and all four triangles keep their winding.
      m.t[ta] = {a, n, x[2]};
      m.t.push_back({n, b, x[2]});
      m.t[tb] = {b, n, y[2]};
      m.t.push_back({n, a, y[2]});
      --budget;
    }
  }
}

void smooth(Mesh& m, int rounds) {
  auto nb = neighbours(m);
  auto step = [&](double f) {
    // All averages read the old positions, so the result does not depend on vertex order.
    std::vector<V3> next = m.p;
    for (size_t v = 0; v < m.p.size(); ++v) {
      V3 s = {0, 0, 0};
      for (int u : nb[v]) s = s + m.p[u];
      // Needs at least one neighbour, so each vertex must be used by a triangle.
      V3 avg = s * (1.0 / nb[v].size());
      next[v] = m.p[v] + (avg - m.p[v]) * f;
    }
    m.p = next;
  };
  for (int r = 0; r < rounds; ++r) {
    step(0.5);
    // The negative step pushes outward slightly more than the first pulled in, which offsets the
    // shrinking that plain averaging causes.
    step(-0.53);
  }
}

void relax_on_sphere(Mesh& m, int rounds) {
  auto nb = neighbours(m);
  for (int r = 0; r < rounds; ++r) {
    std::vector<V3> next = m.p;
    for (size_t v = 0; v < m.p.size(); ++v) {
      V3 s = {0, 0, 0};
      for (int u : nb[v]) s = s + m.p[u];
      V3 avg = s * (1.0 / nb[v].size());
      // The average of neighbours lies inside the sphere; normalizing removes that inward pull and
      // leaves the sideways shift that evens the spacing.
      next[v] = normalized(m.p[v] + (avg - m.p[v]) * 0.5);
    }
    m.p = next;
  }
}

// Adds signed tetrahedra from the origin to each triangle. For the tetrahedron on the origin and
// the three unit axis points only the far face counts, giving 1/6. On an open mesh the result
// would depend on where the origin lies.
double signed_volume(const Mesh& m) {
  double v = 0;
  for (const Tri& t : m.t) v += dot(m.p[t[0]], cross(m.p[t[1]], m.p[t[2]]));
  return v / 6;
}

void orient_outward(Mesh& m) {
  if (signed_volume(m) >= 0) return;
  // Swapping two corners reverses a triangle. All are flipped together, so they must already agree
  // with one another.
  for (Tri& t : m.t) std::swap(t[1], t[2]);
}

// Needs at least one vertex and some extent on each axis, since that extent is the divisor. Going
// from -1..1 to 0..10, a coordinate of 0 lands on 5. The axes scale separately, which changes
// angles, so normals have to be computed afterwards.
void fit_extents(Mesh& m, const Box& box) {
  V3 lo = m.p[0], hi = m.p[0];
  for (V3 p : m.p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  for (V3& p : m.p) {
    p.x = box.lo.x + (p.x - lo.x) * (box.hi.x - box.lo.x) / (hi.x - lo.x);
    p.y = box.lo.y + (p.y - lo.y) * (box.hi.y - box.lo.y) / (hi.y - lo.y);
    p.z = box.lo.z + (p.z - lo.z) * (box.hi.z - box.lo.z) / (hi.z - lo.z);
  }
}

// Through a volatile float: GCC 12 at -O2 vectorises the plain double-float-double loop
// and drops the narrowing of x and y.
static double as_stored(double v) {
  volatile float f = static_cast<float>(v);
  return f;
}

// Run this after the last change of shape: normals computed from the mesh then match the
// coordinates that a later cast to float yields.
void round_to_float(Mesh& m) {
  for (V3& p : m.p) {
    p.x = as_stored(p.x);
    p.y = as_stored(p.y);
    p.z = as_stored(p.z);
  }
}

std::vector<V3> inward_normals(const Mesh& m) {
  std::vector<V3> n(m.p.size(), {0, 0, 0});
  for (const Tri& t : m.t) {
    V3 a = m.p[t[0]], b = m.p[t[1]], c = m.p[t[2]];
    // Points outward for counter-clockwise triangles; the sign is turned once, after summing.
    V3 f = normalized(cross(b - a, c - a));
    const V3 corner[3] = {a, b, c};
    for (int j = 0; j < 3; ++j) {
      V3 e1 = normalized(corner[(j + 1) % 3] - corner[j]);
      V3 e2 = normalized(corner[(j + 2) % 3] - corner[j]);
      // Rounding can push the dot product just past 1, where acos returns NaN. Weighting by angle
      // makes the normal independent of how a flat face is cut: a square corner split by a
      // diagonal adds 45 + 45 degrees, the same as 90 uncut.
      double angle = std::acos(std::clamp(dot(e1, e2), -1.0, 1.0));
      n[t[j]] = n[t[j]] + f * angle;
    }
  }
  for (V3& v : n) v = normalized(v) * -1.0;
  return n;
}

double value_noise(V3 p, int seed) {
  // Floor, not truncation, keeps cells the same size across zero: -0.3 falls in cell -1 with
  // fraction 0.7.
  int ix = int(std::floor(p.x)), iy = int(std::floor(p.y)), iz = int(std::floor(p.z));
  double fx = p.x - ix, fy = p.y - iy, fz = p.z - iz;
  // Has zero slope at 0 and 1, so the noise shows no creases where cells meet.
  auto fade = [](double t) { return t * t * (3 - 2 * t); };
  double u = fade(fx), v = fade(fy), w = fade(fz);
  auto corner = [&](int dx, int dy, int dz) {
    // Maps the full 32-bit range onto -1..1. The value depends only on lattice point and seed, so
    // adjoining cells agree on their shared corners.
    return hash3(ix + dx, iy + dy, iz + dz, seed) * (2.0 / 4294967295.0) - 1.0;
  };
  auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
  double x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), u);
  double x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), u);
  double x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), u);
  double x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), u);
  // Blends along x, then y, then z; each blend stays between its two inputs, which keeps the
  // result within the corner range.
  return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}
