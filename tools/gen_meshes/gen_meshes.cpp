// Writes mesh_data.cpp: the twelve meshes and the point cloud as plain C++ arrays.
// Placeholder geometry with the final counts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

struct MeshSpec {
  int list;
  int vertex_count;
  int triangle_count;
  bool per_corner;
};

static constexpr MeshSpec mesh_specs[] = {
    {1, 865, 1726, false},   {2, 15000, 5000, true},  {4, 17604, 5868, true},
    {6, 1721, 3438, false},  {7, 9546, 3182, true},   {8, 276, 548, false},
    {9, 2005, 4010, false},  {13, 1905, 3814, false}, {14, 1002, 2002, false},
    {15, 26850, 8950, true}, {17, 1147, 2290, false}, {18, 1746, 3488, false},
};

// A float literal that reads back as exactly the same float: 9 significant digits.
static void put_float(FILE* f, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  bool has_point = false;
  for (const char* c = buf; *c; ++c) has_point |= *c == '.' || *c == 'e';
  std::fprintf(f, "%s%sf", buf, has_point ? "" : ".0");
}

static void write_floats(FILE* f, const char* name, const std::vector<float>& v) {
  std::fprintf(f, "static const float %s[%zu] = {\n", name, v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    put_float(f, v[i]);
    std::fprintf(f, ",%s", i % 8 == 7 ? "\n" : "");
  }
  std::fprintf(f, "};\n");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_meshes <output.cpp>\n");
    return 1;
  }
  FILE* f = std::fopen(argv[1], "w");
  if (!f) return 1;
  std::fprintf(f, "#include \"assets/mesh_data.h\"\n\n");
  for (const MeshSpec& m : mesh_specs) {
    std::vector<float> pos, nrm;
    for (int i = 0; i < m.vertex_count; ++i) {
      double a = i * 2.39996, z = 1.0 - 2.0 * (i + 0.5) / m.vertex_count, r = std::sqrt(1 - z * z);
      double p[3] = {r * std::cos(a), z, r * std::sin(a)};
      for (double c : p) {
        pos.push_back(float(100 * c));
        nrm.push_back(float(-c));
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "mesh%d_positions", m.list);
    write_floats(f, name, pos);
    std::snprintf(name, sizeof name, "mesh%d_normals", m.list);
    write_floats(f, name, nrm);
    std::fprintf(f, "static const std::uint32_t mesh%d_indices[%d] = {\n", m.list,
                 3 * m.triangle_count);
    for (int i = 0; i < 3 * m.triangle_count; ++i) {
      int v = m.per_corner ? i : (i / 3 + i % 3) % m.vertex_count;
      std::fprintf(f, "%d,%s", v, i % 16 == 15 ? "\n" : "");
    }
    std::fprintf(f, "};\n");
  }
  std::fprintf(f, "\nconst MeshData mesh_table[mesh_count] = {\n");
  for (const MeshSpec& m : mesh_specs)
    std::fprintf(f, "  {%d, %d, %d, mesh%d_positions, mesh%d_normals, mesh%d_indices},\n", m.list,
                 m.vertex_count, 3 * m.triangle_count, m.list, m.list, m.list);
  std::fprintf(f, "};\n\nconst vec4 cloud_points[cloud_point_count] = {\n");
  for (int i = 0; i < 6228; ++i) {
    int j = i / 3 + i % 3;
    std::fprintf(f, "{");
    put_float(f, float(100 * std::cos(j * 0.1)));
    std::fprintf(f, ", ");
    put_float(f, float(70 * std::sin(j * 0.1)));
    std::fprintf(f, ", ");
    put_float(f, float(j % 50));
    std::fprintf(f, ", 0.0f},\n");
  }
  std::fprintf(f, "};\n");
  return std::fclose(f) == 0 ? 0 : 1;
}
