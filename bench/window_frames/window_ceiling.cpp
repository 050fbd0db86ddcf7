// The ceiling of a frame in the real window: a 640x480 OpenGL window opened as the demo's -w
// opens it, cleared (colour and depth) and swapped; prints the median time of a clear and swap
// over 600 frames after 30 untimed ones.
#include <GL/gl.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "toolkit/screen.h"

namespace {

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main() {
  setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0 ||
      SDL_SetVideoMode(screen_width, screen_height, 32, SDL_OPENGL) == nullptr) {
    fprintf(stderr, "window_ceiling: no window\n");
    return 1;
  }
  std::vector<double> times;
  for (int i = 0; i < 630; ++i) {
    const double start = now_ms();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    if (i >= 30) times.push_back(now_ms() - start);
  }
  std::sort(times.begin(), times.end());
  printf("%.3f\n", times[times.size() / 2]);
  SDL_Quit();
  return 0;
}
