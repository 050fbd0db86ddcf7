// The mesh numbers: the display lists the compiled-in meshes are drawn from (a scene draws mesh
// N with glCallList(N) and reads its arrays with mesh_data(N)). The one list of them: the mesh
// generator writes one mesh per number (tools/gen_meshes, whose targets must name exactly
// these), the start-up compiles them, and the tests and the contact sheet walk them.
#pragma once
#include <array>

// In list order, the order of mesh_table.
inline constexpr auto mesh_lists = std::to_array({1, 2, 4, 6, 7, 8, 9, 13, 14, 15, 17, 18});
inline constexpr int mesh_count = int(mesh_lists.size());

// The order build_meshes compiles the lists in: list order, the largest mesh last.
inline constexpr int mesh_compiled_last = 15;
inline constexpr std::array<int, mesh_count> mesh_compile_order = [] {
  std::array<int, mesh_count> order{};
  int next = 0;
  for (int list : mesh_lists)
    if (list != mesh_compiled_last) order[next++] = list;
  order[next] = mesh_compiled_last;
  return order;
}();

namespace mesh_lists_checks {
constexpr bool well_formed() {
  bool last_listed = false;
  for (int i = 0; i < mesh_count; ++i) {
    if (mesh_lists[i] < 1 || (i > 0 && mesh_lists[i] <= mesh_lists[i - 1])) return false;
    last_listed |= mesh_lists[i] == mesh_compiled_last;
  }
  return last_listed;
}
static_assert(well_formed(), "distinct positive list numbers, increasing, the last one among them");
}  // namespace mesh_lists_checks
