// The mesh display lists and the table of random directions made at start-up.
#pragma once
#include <cstdint>

#include "assets/mesh_data.h"
#include "toolkit/vecmath.h"

// 1000 unit vectors in a narrow cone around -(1, 1, 1), from the first 3000 rand() values.
extern vec4 random_dirs[1000];

// Compiles one mesh into display list `list`, drawn scaled by 0.02.
void compile_mesh(int list, const float* positions, const float* normals,
                  const std::uint32_t* indices, int index_count);
// Compiles every list in mesh_compile_order (assets/mesh_lists.h), then fills random_dirs.
void build_meshes();
// The two halves of build_meshes: one mesh into its list (in the context current on the calling
// thread), and random_dirs from the next 3000 rand() values.
void compile_mesh_list(int list);
void fill_random_dirs();
// The stored arrays of mesh `list` (one of mesh_lists). Any other number asserts in a debug build
// and gives an empty mesh (no vertices, no indices) otherwise.
const MeshData& mesh_data(int list);
