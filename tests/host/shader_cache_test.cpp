// The shader cache is left alone where its filesystem has room or the user turned it off, and
// its directory is looked up as the driver does, from the nearest directory that exists. (A
// full filesystem, where it is turned off, is the reliability case shader_cache_full_disk.)
#include "host/shader_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

class ShaderCache : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE",
                             "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
      unsetenv(name);
  }
  void TearDown() override { SetUp(); }
  static bool disabled() { return getenv("MESA_SHADER_CACHE_DISABLE") != nullptr; }
};

TEST_F(ShaderCache, ACacheWithRoomIsLeftOn) {
  setenv("MESA_SHADER_CACHE_DIR", ::testing::TempDir().c_str(), 1);
  keep_shader_cache_off_a_full_disk();
  EXPECT_FALSE(disabled());
  // A directory yet to be made: its nearest existing parent has the room.
  setenv("MESA_SHADER_CACHE_DIR", (::testing::TempDir() + "/not/yet/made").c_str(), 1);
  keep_shader_cache_off_a_full_disk();
  EXPECT_FALSE(disabled());
}

TEST_F(ShaderCache, ACacheTheUserTurnedOffStaysOff) {
  setenv("MESA_GLSL_CACHE_DISABLE", "1", 1);
  keep_shader_cache_off_a_full_disk();
  EXPECT_FALSE(disabled()) << "nothing of its own is set";
  EXPECT_STREQ(getenv("MESA_GLSL_CACHE_DISABLE"), "1");
}

}  // namespace
