// The compiled-in models: one indexed triangle mesh per list of mesh_lists and the triangle
// point cloud.
// The arrays are written at build time by tools/gen_meshes into generated/mesh_data.cpp.
#pragma once
#include <cstdint>

#include "assets/mesh_lists.h"
#include "toolkit/vecmath.h"

struct MeshData {
  int list;                      // display-list number the mesh is compiled into
  int vertex_count;              // records in positions and normals
  int index_count;               // three per triangle
  const float* positions;        // x, y, z per vertex, model units (about +-100)
  const float* normals;          // unit x, y, z per vertex, same order as positions
  const std::uint32_t* indices;  // clockwise seen from the side the normals point to
};

// In the order of mesh_lists.
extern const MeshData mesh_table[mesh_count];

inline constexpr int cloud_point_count = 6228;
// Each run of three records is one triangle; w is always 0.
extern const vec4 cloud_points[cloud_point_count];
