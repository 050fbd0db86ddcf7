#include "support/scene_fixture.h"

#include <gtest/gtest.h>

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

namespace {

const unsigned char* grey_pixel(unsigned char grey) {
  static unsigned char pixel[4];
  pixel[0] = pixel[1] = pixel[2] = grey;
  pixel[3] = 255;
  return pixel;
}

}  // namespace

SwappedTexture::SwappedTexture(GLuint& slot, unsigned char grey)
    : SwappedTexture(slot, 1, 1, grey_pixel(grey)) {}

SwappedTexture::SwappedTexture(GLuint& slot, int width, int height, const unsigned char* rgba)
    : slot_(slot), saved_(slot), replacement_(0) {
  glPushAttrib(GL_TEXTURE_BIT);
  glGenTextures(1, &replacement_);
  glBindTexture(GL_TEXTURE_2D, replacement_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPopAttrib();
  slot_ = replacement_;
}

SwappedTexture::~SwappedTexture() {
  slot_ = saved_;
  glDeleteTextures(1, &replacement_);
}
