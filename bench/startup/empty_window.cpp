// The smallest SDL 1.2 + OpenGL program that shows a frame: video, a 640x480 OpenGL window, one
// clear and one swap. The start-up benchmark times the demo against it. Built a second time with
// DIRECT_WINDOW, it opens its window as the demo's -w does, without the compatibility layer's
// scaling framebuffer.
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <stdlib.h>

#include "toolkit/screen.h"

int main() {
#ifdef DIRECT_WINDOW
  setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
#endif
  SDL_Init(SDL_INIT_VIDEO);
  if (SDL_SetVideoMode(screen_width, screen_height, 32, SDL_OPENGL) == nullptr) return 1;
  SDL_WM_SetCaption("empty window", nullptr);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapBuffers();
  SDL_Quit();
  return 0;
}
