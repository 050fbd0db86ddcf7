// Checks, in a real SDL window, that the mesh lists which the start-up compiles on threads with
// shared contexts draw exactly the pixels of the same lists compiled on the window's own
// context: builds the assets as the program does, draws every list lit and textured from two
// views, compiles every list again on this thread and draws them again. Prints one line per
// list and ends with status 0 when every picture is the same.   shared_lists_check DATA_DIR
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "host/startup.h"

namespace {

std::vector<unsigned char> draw_list(int list, float angle) {
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-3.2, 3.2, -2.4, 2.4, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(angle, 0.3f, 1, 0.2f);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex_redenvi);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glCallList(GLuint(list));
  std::vector<unsigned char> pixels(640 * 480 * 4);
  glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) {
    fprintf(stderr, "usage: shared_lists_check DATA_DIR\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_SetVideoMode(640, 480, 32, SDL_OPENGL) == nullptr) {
    fprintf(stderr, "no window: %s\n", SDL_GetError());
    return 1;
  }
  set_default_projection(640, 480);
  build_assets();
  std::vector<unsigned char> first[mesh_count][2];
  for (int i = 0; i < mesh_count; ++i)
    for (int view = 0; view < 2; ++view)
      first[i][view] = draw_list(mesh_compile_order[i], 35.0f + 110 * view);
  int different = 0;
  for (int i = 0; i < mesh_count; ++i) {
    const int list = mesh_compile_order[i];
    compile_mesh_list(list);
    long lit = 0, changed = 0;
    for (int view = 0; view < 2; ++view) {
      const std::vector<unsigned char> again = draw_list(list, 35.0f + 110 * view);
      for (size_t p = 0; p < again.size(); ++p) {
        lit += again[p] != 0;
        changed += again[p] != first[i][view][p];
      }
    }
    printf("list %d: %ld lit bytes, %ld different\n", list, lit, changed);
    if (changed != 0 || lit == 0) ++different;
  }
  SDL_Quit();
  return different == 0 ? 0 : 1;
}
