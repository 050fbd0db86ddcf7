// The mesh display lists and random_dirs. Each list holds its mesh's geometry scaled by 0.02
// and nothing else: material, colour, texture and normalisation come from the scene.
#include "assets/meshes.h"

#include <GL/gl.h>

#include <cassert>
#include <cstdlib>

#include "toolkit/gl_state.h"

vec4 random_dirs[1000];  // filled once by build_meshes, read by the exploding and jelly scenes

void compile_mesh(int list, const float* positions, const float* normals,
                  const std::uint32_t* indices, int index_count) {
  glPushAttrib(all_attrib_bits);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 0, normals);
  glNewList(GLuint(list), GL_COMPILE);
  glPushMatrix();
  glScalef(0.02f, 0.02f, 0.02f);
  glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_INT, indices);
  glPopMatrix();
  glEndList();
  glPopClientAttrib();
  glPopAttrib();
}

// rand() * (0.1 / 2^31 as a float) - 0.5, formed in double and stored as a float.
static float random_component() {
  return float(double(rand()) * double(4.6566129e-11f) - 0.5);
}

void compile_mesh_list(int list) {
  const MeshData& mesh = mesh_data(list);
  compile_mesh(mesh.list, mesh.positions, mesh.normals, mesh.indices, mesh.index_count);
}

// The first 3000 rand() values. Every raw component lies in [-0.5, -0.4], so the directions
// form a narrow cone around -(1, 1, 1).
void fill_random_dirs() {
  for (vec4& dir : random_dirs) {
    dir.x = random_component();
    dir.y = random_component();
    dir.z = random_component();
    vec_normalize(&dir);
  }
}

void build_meshes() {
  for (int list : mesh_compile_order) compile_mesh_list(list);
  fill_random_dirs();
}

// An unknown list number is a programming error: it stops a debug build; in the program it is
// a mesh without vertices or triangles, so whatever walks it draws and places nothing.
const MeshData& mesh_data(int list) {
  for (const MeshData& mesh : mesh_table)
    if (mesh.list == list) return mesh;
  assert(!"mesh_data: no mesh is compiled into this list number");
  static constexpr float no_floats[3] = {};
  static constexpr std::uint32_t no_indices[3] = {};
  static constexpr MeshData no_mesh = {0, 0, 0, no_floats, no_floats, no_indices};
  return no_mesh;
}
