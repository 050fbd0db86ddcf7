/*
 * Opens the headless OpenGL context, runs the start-up on request, and copies frames and textures
 * back to memory as tightly packed 8-bit RGB. Both open functions keep their result in a static
 * local, so a failed attempt is not retried. A context must be open before either read function is
 * called.
 */
#include "support/frame_fixture.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/offscreen.h"
#include "host/startup.h"
#include "png_write.h"

namespace {

std::string run_dir() {
  const char* dir = getenv("LUMATIDE_RUN_DIR");
  return dir ? dir : ".";
}

}  // namespace

std::string run_data_dir() {
  return run_dir() + "/data";
}

Rgb Frame::mean(int x0, int y0, int x1, int y1) const {
  double sum[3] = {0, 0, 0};
  long count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = pixel(x, y);
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      ++count;
    }
  // An empty or inverted region reports black instead of dividing by zero.
  if (count == 0) return {0, 0, 0};
  return {sum[0] / count, sum[1] / count, sum[2] / count};
}

int Frame::max_channel(int x0, int y0, int x1, int y1) const {
  int best = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = pixel(x, y);
      best = std::max({best, int(p[0]), int(p[1]), int(p[2])});
    }
  return best;
}

bool open_bare_context() {
  static const bool ok = offscreen_open(640, 480);
  return ok;
}

bool open_demo_context() {
  static const bool ok = [] {
    if (!open_bare_context()) return false;
    const std::string data = run_data_dir();
    if (chdir(data.c_str()) != 0) fprintf(stderr, "cannot enter %s\n", data.c_str());
    set_default_projection(640, 480);
    build_assets();
    return true;
  }();
  return ok;
}

Frame read_frame() {
  Frame frame;
  frame.width = offscreen_width();
  frame.height = offscreen_height();
  frame.rgb.resize(size_t(frame.width) * frame.height * 3);
  offscreen_read_rgb(frame.rgb.data());
  return frame;
}

std::vector<unsigned char> read_texture(unsigned name, int* width, int* height) {
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
  std::vector<unsigned char> rgb(size_t(*width) * *height * 3);
  // Rows must be packed without padding to fit the buffer: a texture 5 pixels wide has 15-byte
  // rows, which an alignment of 4 would stretch to 16, writing past the end. The setting outlives
  // the call, so OpenGL's default of 4 is put back afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return rgb;
}

void save_frame(const Frame& frame, const std::string& name) {
  const std::string dir = run_dir() + "/../test-frames";
  // The result is ignored because the directory normally exists already after the first saved
  // frame.
  mkdir(dir.c_str(), 0755);
  write_png((dir + "/" + name + ".png").c_str(), frame.width, frame.height, frame.rgb.data(), true);
}
