#include "host/startup.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <unistd.h>

#include <algorithm>

#include "assets/generators.h"
#include "assets/meshes.h"
#include "assets/textures.h"
#include "host/shared_contexts.h"

namespace {

constexpr int max_mesh_threads = 4;
int mesh_thread_of[mesh_count];  // by position in mesh_compile_order

// The lists of thread k, in compile order.
void compile_meshes_of(int k) {
  for (int i = 0; i < mesh_count; ++i)
    if (mesh_thread_of[i] == k) compile_mesh_list(mesh_compile_order[i]);
}

// Compiles the lists on threads with contexts sharing the window's, each thread taking about
// the same number of indices (largest mesh first to the least loaded thread). False when no
// such threads can run here; the caller then compiles the lists itself.
bool start_mesh_threads() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const int threads = int(std::clamp(cores - 1, 0L, long(max_mesh_threads)));
  if (threads < 1) return false;
  int order[mesh_count];
  for (int i = 0; i < mesh_count; ++i) order[i] = i;
  std::sort(order, order + mesh_count, [](int a, int b) {
    return mesh_data(mesh_compile_order[a]).index_count >
           mesh_data(mesh_compile_order[b]).index_count;
  });
  long load[max_mesh_threads] = {};
  for (int i : order) {
    const int k = int(std::min_element(load, load + threads) - load);
    mesh_thread_of[i] = k;
    load[k] += mesh_data(mesh_compile_order[i]).index_count;
  }
  return start_shared_context_threads(threads, compile_meshes_of);
}

}  // namespace

void set_default_projection(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1.2, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// The JPEG files are decoded on worker threads and, in the program's window, the mesh lists
// compiled on threads with shared contexts, all beside the tables and the texture uploads on
// this thread; every list exists once this returns. Messages, rand() values and GL objects are
// those of the plain sequence above.
void build_assets() {
  start_texture_decoding();
  const bool meshes_on_threads = start_mesh_threads();
  if (meshes_on_threads) {
    fill_random_dirs();
  } else {
    build_meshes();
  }
  build_tables(11.4f);
  load_textures();
  if (meshes_on_threads) wait_shared_context_threads();
}
