#include "scenes_c/scene_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

GLenum run_scene(Scene scene, float t) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glColor3f(1, 1, 1);
  scene(t);
  const GLenum error = glGetError();
  glPopAttrib();
  return error;
}

Frame draw_scene(Scene scene, float t, const std::string& name) {
  EXPECT_EQ(run_scene(scene, t), GLenum(GL_NO_ERROR)) << "OpenGL error at t = " << t;
  Frame frame = read_frame();
  if (!name.empty()) save_frame(frame, name);
  return frame;
}

FlatTexture::FlatTexture(GLuint& slot, unsigned char grey) : slot_(slot), saved_(slot) {
  const unsigned char pixel[4] = {grey, grey, grey, 255};
  glPushAttrib(GL_TEXTURE_BIT);
  glGenTextures(1, &flat_);
  glBindTexture(GL_TEXTURE_2D, flat_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  glPopAttrib();
  slot_ = flat_;
}

FlatTexture::~FlatTexture() {
  slot_ = saved_;
  glDeleteTextures(1, &flat_);
}

bool texture_has_image(GLuint texture) {
  glPushAttrib(GL_TEXTURE_BIT);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glPopAttrib();
  return width > 0;
}

void fill_black() {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, 640, 480);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
}

Frame layer_of(Scene scene, float t, GLuint& slot, const std::string& name) {
  Frame with = draw_scene(scene, t);
  Frame without;
  {
    const FlatTexture black(slot, 0);
    without = draw_scene(scene, t);
  }
  for (size_t i = 0; i < with.rgb.size(); ++i)
    with.rgb[i] = with.rgb[i] > without.rgb[i] ? with.rgb[i] - without.rgb[i] : 0;
  if (!name.empty()) save_frame(with, name);
  return with;
}

double mean_level(const Frame& frame, int x0, int y0, int x1, int y1) {
  const Rgb m = frame.mean(x0, y0, x1, y1);
  return (m.r + m.g + m.b) / 3;
}

double mean_difference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  long count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c]));
        ++count;
      }
  return count ? sum / count : 0;
}

int min_channel(const Frame& frame) {
  return frame.rgb.empty() ? 0 : *std::min_element(frame.rgb.begin(), frame.rgb.end());
}

long lit_pixels(const Frame& frame, int threshold) {
  long count = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const unsigned char* p = frame.pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) > threshold) ++count;
    }
  return count;
}
