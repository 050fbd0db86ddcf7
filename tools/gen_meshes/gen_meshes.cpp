// Writes mesh_data.cpp: the meshes of mesh_lists and the point cloud as plain C++ arrays.
// Usage: gen_meshes <output.cpp> [--stats]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recipes.h"

namespace {

// A float literal that reads back as exactly the same float: 9 significant digits.
void put_float(FILE* f, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  bool has_point = false;
  for (const char* c = buf; *c; ++c) has_point |= *c == '.' || *c == 'e';
  std::fprintf(f, "%s%sf", buf, has_point ? "" : ".0");
}

void write_floats(FILE* f, const std::string& name, const std::vector<float>& v) {
  std::fprintf(f, "static const float %s[%zu] = {\n", name.c_str(), v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    put_float(f, v[i]);
    std::fputs(i % 6 == 5 || i + 1 == v.size() ? ",\n" : ", ", f);
  }
  std::fputs("};\n", f);
}

void write_indices(FILE* f, const std::string& name, const std::vector<std::uint32_t>& v) {
  std::fprintf(f, "static const std::uint32_t %s[%zu] = {\n", name.c_str(), v.size());
  for (size_t i = 0; i < v.size(); ++i)
    std::fprintf(f, "%u,%s", v[i], i % 12 == 11 || i + 1 == v.size() ? "\n" : " ");
  std::fputs("};\n", f);
}

void push(std::vector<float>& out, V3 v) {
  out.push_back(float(v.x));
  out.push_back(float(v.y));
  out.push_back(float(v.z));
}

// The stored face normal of a flat facet: normalize((c - a) x (b - a)) of the stored corners.
V3 facet_normal(V3 a, V3 b, V3 c) {
  return normalized(cross(c - a, b - a));
}

struct Arrays {
  std::vector<float> positions, normals;
  std::vector<std::uint32_t> indices;
};

Arrays layout(const Mesh& m, bool per_corner) {
  Arrays out;
  if (per_corner) {
    for (const Tri& t : m.t) {
      V3 n = facet_normal(m.p[t[0]], m.p[t[1]], m.p[t[2]]);
      for (int v : t) {
        push(out.positions, m.p[v]);
        push(out.normals, n);
        out.indices.push_back(std::uint32_t(out.indices.size()));
      }
    }
  } else {
    std::vector<V3> n = inward_normals(m);
    for (size_t i = 0; i < m.p.size(); ++i) {
      push(out.positions, m.p[i]);
      push(out.normals, n[i]);
    }
    for (const Tri& t : m.t)
      for (int v : t) out.indices.push_back(std::uint32_t(v));
  }
  return out;
}

void print_stats(int list, const Mesh& m) {
  double rmin = 1e30, rmax = 0;
  for (V3 p : m.p) {
    rmin = std::fmin(rmin, length(p));
    rmax = std::fmax(rmax, length(p));
  }
  std::fprintf(stderr, "mesh %2d: %5zu vertices %5zu triangles, radius %.2f..%.2f, volume %.0f\n",
               list, m.p.size(), m.t.size(), rmin, rmax, signed_volume(m));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_meshes <output.cpp> [--stats]\n");
    return 1;
  }
  bool stats = argc > 2 && std::strcmp(argv[2], "--stats") == 0;
  FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("// Written by tools/gen_meshes. Do not edit.\n#include \"assets/mesh_data.h\"\n\n",
             f);
  for (const MeshTarget& t : mesh_targets) {
    Mesh m = build_mesh(t.list);
    if (int(m.p.size()) != t.vertices || int(m.t.size()) != t.triangles) {
      std::fprintf(stderr, "gen_meshes: mesh %d has %zu vertices and %zu triangles\n", t.list,
                   m.p.size(), m.t.size());
      return 1;
    }
    if (stats) print_stats(t.list, m);
    Arrays a = layout(m, t.per_corner);
    std::string name = "mesh" + std::to_string(t.list);
    write_floats(f, name + "_positions", a.positions);
    write_floats(f, name + "_normals", a.normals);
    write_indices(f, name + "_indices", a.indices);
    std::fputs("\n", f);
  }
  std::fputs("const MeshData mesh_table[mesh_count] = {\n", f);
  for (const MeshTarget& t : mesh_targets) {
    int records = t.per_corner ? 3 * t.triangles : t.vertices;
    std::fprintf(f, "    {%d, %d, %d, mesh%d_positions, mesh%d_normals, mesh%d_indices},\n", t.list,
                 records, 3 * t.triangles, t.list, t.list, t.list);
  }
  std::fputs("};\n\n", f);

  Mesh cloud = build_cloud();
  if (int(cloud.p.size()) != cloud_target.vertices ||
      int(cloud.t.size()) != cloud_target.triangles) {
    std::fprintf(stderr, "gen_meshes: the cloud has %zu points and %zu triangles\n", cloud.p.size(),
                 cloud.t.size());
    return 1;
  }
  if (stats) print_stats(0, cloud);
  std::fputs("const vec4 cloud_points[cloud_point_count] = {\n", f);
  for (const Tri& t : cloud.t)
    for (int v : t) {
      std::fputs("    {", f);
      put_float(f, float(cloud.p[v].x));
      std::fputs(", ", f);
      put_float(f, float(cloud.p[v].y));
      std::fputs(", ", f);
      put_float(f, float(cloud.p[v].z));
      std::fputs(", 0.0f},\n", f);
    }
  std::fputs("};\n", f);
  return std::fclose(f) == 0 ? 0 : 1;
}
