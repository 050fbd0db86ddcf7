/*
 * Builds a headless OpenGL context on an EGL pbuffer and reads its pixels back. One display,
 * context and surface are shared by the functions through file-level variables, so a process has
 * one such context at a time. Opening stores the size that the read-back and the two size getters
 * use, and closing resets the handles so that opening can start afresh.
 */
#include "host/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>

#include "host/shader_cache.h"
#include "host/thread_limit.h"

namespace {

EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
int surface_width;
int surface_height;

// eglGetError also clears the thread's stored error, so it is read once, here. The constant false
// lets a caller report and return in one statement.
bool fail(const char* what) {
  fprintf(stderr, "offscreen: %s (EGL error 0x%x)\n", what, eglGetError());
  return false;
}

}  // namespace

bool offscreen_open(int width, int height) {
  // While a context exists, a new width or height has no effect.
  if (context != EGL_NO_CONTEXT) return true;
  keep_shader_cache_off_a_full_disk();
  // Beside the driver's: up to 4 decoding threads at start-up, up to 6 PNG encoders.
  fit_driver_threads_to_limit(10);
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display == nullptr) return fail("no eglGetPlatformDisplayEXT");
  display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
    return fail("no surfaceless display");
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE,
                                      EGL_PBUFFER_BIT,
                                      EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_BIT,
                                      EGL_RED_SIZE,
                                      8,
                                      EGL_GREEN_SIZE,
                                      8,
                                      EGL_BLUE_SIZE,
                                      8,
                                      EGL_ALPHA_SIZE,
                                      8,
                                      EGL_DEPTH_SIZE,
                                      24,
                                      EGL_STENCIL_SIZE,
                                      8,
                                      EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  // eglChooseConfig succeeds even when nothing matches, so count is checked too; the error printed
  // is then 0x3000, EGL_SUCCESS.
  if (!eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1)
    return fail("no pbuffer config");
  // EGL creates OpenGL ES contexts by default, so this must come before eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("no desktop OpenGL");
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) return fail("no context");
  const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  surface = eglCreatePbufferSurface(display, config, surface_attributes);
  if (surface == EGL_NO_SURFACE) return fail("no pbuffer");
  if (!eglMakeCurrent(display, surface, surface, context)) return fail("cannot make current");
  surface_width = width;
  surface_height = height;
  return true;
}

void offscreen_close() {
  if (display == EGL_NO_DISPLAY) return;
  // Released first, because EGL defers destroying a context or surface that is still current.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  eglTerminate(display);
  display = EGL_NO_DISPLAY;
  context = EGL_NO_CONTEXT;
  surface = EGL_NO_SURFACE;
}

void offscreen_read_rgb(unsigned char* rgb) {
  // With the default alignment of 4, rows are padded: at width 101, a 303-byte row would take 304
  // bytes and overrun a packed buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, surface_width, surface_height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // Puts back GL's default, not whatever value a caller had set.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

int offscreen_width() {
  return surface_width;
}
int offscreen_height() {
  return surface_height;
}
