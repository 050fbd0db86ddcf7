// The start-up shared by the program and the renderer: the default projection, and the assets
// built in the order whose random draws the rest of the run counts on (the meshes' 3000 rand()
// values for random_dirs, the first noise image's 16384 lcg_next values), every mesh list
// compiled and every texture file given its texture, plasma_texture left bound.
#include "host/startup.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "assets/meshes.h"
#include "assets/textures.h"
#include "support/frame_fixture.h"
#include "support/random_position.h"
#include "toolkit/screen.h"

namespace {

TEST(Startup, DefaultProjectionIsTheWindowAndAWidePerspective) {
  if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
  set_default_projection(screen_width, screen_height);
  GLint viewport[4], mode = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(viewport[2], screen_width);
  EXPECT_EQ(viewport[3], screen_height);
  EXPECT_EQ(mode, GL_MODELVIEW);
  std::array<GLfloat, 16> projection, modelview;
  glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
  // gluPerspective(90, 1.2, 0.1, 100): f = 1 / tan(45 degrees) = 1.
  EXPECT_NEAR(projection[0], 1 / 1.2, 1e-6);
  EXPECT_NEAR(projection[5], 1, 1e-6);
  EXPECT_NEAR(projection[10], -(100 + 0.1) / (100 - 0.1), 1e-6);
  EXPECT_NEAR(projection[14], -2 * 100 * 0.1 / (100 - 0.1), 1e-6);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f);
}

TEST(Startup, AssetsDrawTheRunsFirstRandomValuesAndMakeEveryObject) {
  if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
  ASSERT_EQ(chdir(run_data_dir().c_str()), 0);
  srand(1);  // rand() as an unseeded process starts it
  const long lcg_before = lcg_position();
  build_assets();
  EXPECT_EQ(rand_position(), 3000 + 3) << "rand() values drawn";
  EXPECT_EQ(lcg_position() - lcg_before - 3, 128 * 128) << "lcg_next values drawn";
  for (int list : mesh_lists) EXPECT_TRUE(glIsList(GLuint(list))) << "list " << list;
  for (size_t i = 0; i < texture_files.size(); ++i)
    EXPECT_TRUE(glIsTexture(texture_names[i])) << texture_files[i].file;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), plasma_texture);
}

}  // namespace
