#include "scenes_d/late_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

GLenum run_scene(Scene scene, float t) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glPushAttrib(0x000FFFFF);
  glColor3f(1, 1, 1);
  scene(t);
  const GLenum error = glGetError();
  glPopAttrib();
  return error;
}

Frame draw_scene(Scene scene, float t, const std::string& name) {
  EXPECT_EQ(run_scene(scene, t), GLenum(GL_NO_ERROR)) << "OpenGL error in the frame at t = " << t;
  Frame frame = read_frame();
  if (!name.empty()) save_frame(frame, name);
  return frame;
}

bool texture_has_image(GLuint texture) {
  glPushAttrib(GL_TEXTURE_BIT);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glPopAttrib();
  return width > 0;
}

BlackTexture::BlackTexture(GLuint& slot) : slot_(slot), saved_(slot), black_(0) {
  static const unsigned char black[4] = {0, 0, 0, 255};
  glPushAttrib(GL_TEXTURE_BIT);
  glGenTextures(1, &black_);
  glBindTexture(GL_TEXTURE_2D, black_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
  glPopAttrib();
  slot_ = black_;
}

BlackTexture::~BlackTexture() {
  slot_ = saved_;
  glDeleteTextures(1, &black_);
}

Region screen_region(double left, double top, double right, double bottom) {
  auto column = [](double u) { return std::clamp(int(std::lround(u * 640)), 0, 640); };
  auto row = [](double v) { return std::clamp(int(std::lround((1 - v) * 480)), 0, 480); };
  return {column(left), row(bottom), column(right), row(top)};
}

double mean_abs_difference(const Frame& a, const Frame& b, Region r) {
  double sum = 0;
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x)
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c]));
        ++count;
      }
  return count ? sum / count : 0;
}

double mean_brightest(const Frame& f, Region r) {
  double sum = 0;
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const unsigned char* p = f.pixel(x, y);
      sum += std::max({p[0], p[1], p[2]});
      ++count;
    }
  return count ? sum / count : 0;
}

long lit_pixels(const Frame& f, int threshold, Region r) {
  long count = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const unsigned char* p = f.pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) > threshold) ++count;
    }
  return count;
}
