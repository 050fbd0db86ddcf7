#include "assets/meshes.h"

vec4 random_dirs[1000];

void compile_mesh(int, const float*, const float*, const std::uint32_t*, int) {}
void build_meshes() {}
const MeshData& mesh_data(int list) {
  for (const MeshData& mesh : mesh_table)
    if (mesh.list == list) return mesh;
  return mesh_table[0];
}
