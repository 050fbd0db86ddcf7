// Program entry: the window, the start-up sequence and the one frame loop.
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/command_line.h"
#include "host/frame_keep.h"
#include "host/music.h"
#include "host/shader_cache.h"
#include "host/startup.h"
#include "host/thread_limit.h"
#include "host/timeline.h"
#include "toolkit/screen.h"

namespace {

int fullscreen_flag = 1;  // cleared by a first argument of exactly "-w"

// Standard input, output and error opened on /dev/null where the program was started with them
// closed, before anything else can be given their numbers: otherwise the X connection could
// become descriptor 2 and a message meant for standard error would go into the X protocol.
void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself, as every lower one is open.
    open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

// Enters data/, opens SDL video, has the soundtrack opened paused, then opens the window.
void init_video() {
  if (chdir("data") != 0) {
    // Assets are then looked for in the start directory; a soundtrack not found there says why.
    set_asset_folder_error(errno);
  }
  keep_shader_cache_off_a_full_disk();
  // SDL would turn SIGINT and SIGTERM into quit events, which the loop drops (as it must drop
  // the window manager's close request): leave both signals their default action instead.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  // SDL 1.2 here is a compatibility layer over SDL 2, which by default has OpenGL draw into a
  // framebuffer of its own and copies that to the window at each swap, so that a mode it
  // cannot set is scaled to the screen. A window of the demo's size needs no scaling. Without
  // the copy, the first swap no longer compiles its shader and no frame pays for the copy (both
  // measured in docs/performance.md). Full screen keeps it, to scale the picture to the screen.
  // A choice made in the environment is kept.
  if (!fullscreen_flag) setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
  bool video_ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  // SDL's reason is kept now: the sound component's set-up may overwrite it.
  char video_error[256] = "";
  char driver[32] = "";
  if (!video_ok) {
    snprintf(video_error, sizeof video_error, "%s", SDL_GetError());
  } else if (SDL_VideoDriverName(driver, sizeof driver) != nullptr &&
             (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) {
    // SDL falls back to drivers that draw nowhere when there is no display; treat them as none.
    video_ok = false;
    snprintf(video_error, sizeof video_error,
             "no display to open a window on (only SDL's %s video driver)", driver);
  }
  init_music();
  // The window loads the GL driver; beside its threads, start-up runs up to 4 decoding threads
  // and 4 list threads.
  fit_driver_threads_to_limit(8);
  SDL_Surface* screen = nullptr;
  if (video_ok) {
    if (fullscreen_flag) {
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      screen = SDL_SetVideoMode(screen_width, screen_height, 32,
                                SDL_OPENGL | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    } else {
      screen = SDL_SetVideoMode(screen_width, screen_height, 32, SDL_OPENGL);
      SDL_WM_SetCaption("lumatide", nullptr);
    }
    if (screen == nullptr) snprintf(video_error, sizeof video_error, "%s", SDL_GetError());
  }
  // Without a display or a mode there is no context to draw into: say why and stop.
  if (screen == nullptr) {
    fprintf(stderr, "%s\n", video_error);
    exit(1);
  }
  SDL_ShowCursor(SDL_DISABLE);
}

}  // namespace

int main(int argc, char** argv) {
  open_standard_descriptors();
  if (wants_window(argc, argv)) fullscreen_flag = 0;
  load_sound_component();
  init_video();
  set_default_projection(screen_width, screen_height);
  build_assets();
  // The music starts, and the clock's origin is the moment its first sample is heard.
  set_music_paused(music_channel, 0);
  timespec heard;
  if (music_heard_origin(&heard)) {
    start_clock_at(heard);
  } else {
    start_clock();
  }

  bool quit_requested = false;
  SDL_Event event;
  for (;;) {
    if (SDL_PollEvent(&event) > 0) {
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) quit_requested = true;
      continue;
    }
    const bool keep = previous_frame_read_after(render_frame());
    if (keep) keep_frame();
    SDL_GL_SwapBuffers();
    if (keep) restore_frame();
    if (quit_requested) break;
  }
  SDL_Quit();
  return 0;
}
