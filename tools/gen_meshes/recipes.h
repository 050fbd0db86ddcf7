// The meshes and the point cloud as recipes over mesh_ops.
#pragma once
#include <iterator>

#include "assets/mesh_lists.h"
#include "mesh_ops.h"

struct MeshTarget {
  int list;      // display-list number
  int vertices;  // distinct positions
  int triangles;
  bool per_corner;  // flat facets: one record per triangle corner
  Box extent;       // model units
};

// What each recipe builds, one row per list of mesh_lists, in its order.
inline constexpr MeshTarget mesh_targets[] = {
    {1, 865, 1726, false, {{-104.5, -55.6, -61.8}, {101.4, 43.2, 107.4}}},
    {2, 2490, 5000, true, {{-80.8, -29.3, -91.1}, {73.5, 117.7, 90.4}}},
    {4, 2910, 5868, true, {{-102.6, -111.9, -82.0}, {110.9, 86.5, 98.3}}},
    {6, 1721, 3438, false, {{-117.2, -116.4, -115.0}, {117.5, 113.6, 115.8}}},
    {7, 1593, 3182, true, {{-110.7, -68.3, -105.4}, {115.1, 67.7, 105.6}}},
    {8, 276, 548, false, {{-111.8, -104.9, -104.6}, {111.8, 105.8, 104.6}}},
    {9, 2005, 4010, false, {{-111.5, -52.6, -91.6}, {113.5, 53.4, 93.5}}},
    {13, 1905, 3814, false, {{-48.6, -19.8, -129.8}, {47.8, 20.1, 128.8}}},
    {14, 1002, 2002, false, {{-103.0, -93.9, -100.7}, {107.1, 97.8, 95.8}}},
    {15, 4485, 8950, true, {{-109.1, -92.8, -101.2}, {107.7, 94.0, 99.5}}},
    {17, 1147, 2290, false, {{-80.6, -76.3, -88.1}, {79.7, 75.5, 73.2}}},
    {18, 1746, 3488, false, {{-85.8, -80.3, -93.1}, {84.4, 82.5, 79.8}}},
};

constexpr bool targets_follow_mesh_lists() {
  if (std::size(mesh_targets) != mesh_lists.size()) return false;
  for (int i = 0; i < mesh_count; ++i)
    if (mesh_targets[i].list != mesh_lists[i]) return false;
  return true;
}
static_assert(targets_follow_mesh_lists(), "one target per list of mesh_lists, in its order");

inline constexpr MeshTarget cloud_target = {
    0, 1036, 2076, true, {{-102.3, -73.2, -104.5}, {100.9, 76.1, 101.3}}};

// Builds mesh `list` (one of mesh_lists): positions already rounded to float, triangles
// counter-clockwise seen from outside. Ends the tool with a message for any other number, or
// when a step of a recipe finds nothing to work on.
Mesh build_mesh(int list);
Mesh build_cloud();
