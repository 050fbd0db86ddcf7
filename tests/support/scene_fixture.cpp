#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "toolkit/gl_state.h"

GLenum run_scene(Scene scene, float t) {
  // Errors stay queued until read, so leftovers from earlier calls are drained first or they would
  // be blamed on this scene.
  while (glGetError() != GL_NO_ERROR) {
  }
  glPushAttrib(all_attrib_bits);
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
  // Each call overwrites this shared buffer, which is fine here because glTexImage2D copies the
  // pixels before the constructor returns.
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
  // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would be
  // incomplete and not be applied.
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

Frame layer_of(Scene scene, float t, GLuint* const* slots, int slot_count,
               const std::string& name) {
  Frame with = draw_scene(scene, t);
  Frame without;
  {
    // Array elements are destroyed last to first, so a slot listed twice still ends with its
    // original name. The block ends before the subtraction, restoring the slots.
    std::unique_ptr<SwappedTexture> swaps[4];
    for (int i = 0; i < slot_count && i < 4; ++i)
      swaps[i] = std::make_unique<SwappedTexture>(*slots[i], 0);
    without = draw_scene(scene, t);
  }
  // Comparing first avoids wrap-around in unsigned char: 60 - 90 would be stored as 226 instead of
  // 0.
  for (size_t i = 0; i < with.rgb.size(); ++i)
    with.rgb[i] = with.rgb[i] > without.rgb[i] ? with.rgb[i] - without.rgb[i] : 0;
  if (!name.empty()) save_frame(with, name);
  return with;
}

void fill_colour_buffer(float grey) {
  glPushAttrib(all_attrib_bits);
  glViewport(0, 0, 640, 480);
  glClearColor(grey, grey, grey, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
}

const TimelineRow& timeline_row(const char* name) {
  for (const TimelineRow& row : timeline_rows())
    if (std::strcmp(row.name, name) == 0) return row;
  // ADD_FAILURE does not leave the function, so a row must still be returned; this relies on the
  // timeline not being empty.
  ADD_FAILURE() << "no timeline row " << name;
  return timeline_rows().front();
}

std::string frame_name(const char* what, float t) {
  char name[64];
  snprintf(name, sizeof name, "%s_t%.4f", what, t);
  return name;
}
