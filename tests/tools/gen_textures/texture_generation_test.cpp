// The texture generator's building blocks and its output as a whole: sphere-map orientation,
// periodic noise, mean-preserving filters, and byte-identical output on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/texture_files.h"
#include "image.h"
#include "noise.h"
#include "sphere_map.h"
#include "texture_set.h"

namespace {

TEST(SphereMap, CentreFacesTheViewerAndTheBottomHalfLooksUp) {
  Vec3 c = sphere_map_direction(0.5f, 0.5f);
  EXPECT_NEAR(c.x, 0, 1e-6);
  EXPECT_NEAR(c.y, 0, 1e-6);
  EXPECT_NEAR(c.z, 1, 1e-6);
  // File row t grows downward; GL_SPHERE_MAP's t grows with eye-space up.
  EXPECT_GT(sphere_map_direction(0.5f, 0.9f).y, 0.5f);
  EXPECT_LT(sphere_map_direction(0.5f, 0.1f).y, -0.5f);
  EXPECT_GT(sphere_map_direction(0.9f, 0.5f).x, 0.5f);
  // Near the rim the reflection points away from the viewer.
  EXPECT_LT(sphere_map_direction(0.5f, 0.999f).z, -0.9f);
}

// The round trip holds only inside the map's disc of radius 0.5. The farthest sample, such as
// (0.2, 0.15), lies sqrt(0.3² + 0.35²) = 0.46 from the centre, so every pair has a direction to
// invert.
TEST(SphereMap, CoordinatesInvertDirections) {
  for (float s : {0.2f, 0.45f, 0.6f, 0.8f})
    for (float t : {0.15f, 0.5f, 0.7f, 0.85f}) {
      float s2, t2;
      sphere_map_coords(sphere_map_direction(s, t), &s2, &t2);
      EXPECT_NEAR(s2, s, 1e-4) << s << "," << t;
      EXPECT_NEAR(t2, t, 1e-4) << s << "," << t;
    }
}

TEST(Noise, TileableNoiseRepeatsOverOneTile) {
  Fbm f{3, 5, 0.5f, 7};
  for (float u : {0.0f, 0.13f, 0.5f, 0.77f, 0.999f})
    for (float v : {0.0f, 0.31f, 0.64f}) {
      // Shifts by whole tiles must change nothing; the tolerance absorbs the low bits a float u
      // loses when 1 is added.
      EXPECT_NEAR(fbm2(u, v, f), fbm2(u + 1, v, f), 1e-4);
      EXPECT_NEAR(fbm2(u, v, f), fbm2(u, v - 1, f), 1e-4);
      EXPECT_NEAR(ridged2(u, v, f), ridged2(u + 2, v + 1, f), 1e-4);
      CellHit a = cellular2(u, v, 9, 3), b = cellular2(u + 1, v + 1, 9, 3);
      EXPECT_NEAR(a.f1, b.f1, 1e-4);
      // The id is compared exactly: the wrapped cell must be the same cell, not just one at an
      // equal distance.
      EXPECT_EQ(a.id, b.id);
    }
}

TEST(Noise, FbmIsCentredAndBounded) {
  Fbm f{4, 5, 0.5f, 11};
  // lo and hi start at 0, so noise stuck at 0.05 would give a spread of only 0.05 and fail the
  // last check.
  double sum = 0, lo = 0, hi = 0;
  const int n = 128;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double v = fbm2((x + 0.5f) / n, (y + 0.5f) / n, f);
      sum += v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  EXPECT_NEAR(sum / (n * n), 0, 0.1);
  EXPECT_GT(lo, -1.2);
  EXPECT_LT(hi, 1.2);
  EXPECT_GT(hi - lo, 0.8) << "flat noise";
}

TEST(Filters, BlurAndResampleKeepTheMean) {
  Image img = make_image(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      img.at(x, y) = {float((x * 7 + y * 3) % 11) / 10, float(x) / 64, 0};
  Rgb before = mean_colour(img, 0, 0, 64, 64);
  // blur writes into its argument, so it works on a copy and img stays intact for the resample
  // below.
  Image blurred = img;
  blur(blurred, 3, true);
  Rgb after = mean_colour(blurred, 0, 0, 64, 64);
  EXPECT_NEAR(after.r, before.r, 1e-3);
  EXPECT_NEAR(after.g, before.g, 1e-3);
  Image small = make_image(24, 16);  // a non-integer reduction ratio on both axes
  resample(small, img);
  Rgb reduced = mean_colour(small, 0, 0, 24, 16);
  EXPECT_NEAR(reduced.r, before.r, 1e-3);
  EXPECT_NEAR(reduced.g, before.g, 1e-3);
}

// One recipe per texture file, in the program's load order, at a power-of-two size.
TEST(TextureSet, PaintsEveryFileAtAPowerOfTwoSize) {
  auto recipes = texture_recipes();
  ASSERT_EQ(recipes.size(), texture_files.size());
  for (size_t i = 0; i < recipes.size(); ++i) {
    const TextureRecipe& s = recipes[i];
    EXPECT_STREQ(s.file, texture_files[i].file);
    EXPECT_TRUE(s.size >= 4 && s.size <= 1024 && (s.size & (s.size - 1)) == 0) << s.file;
    EXPECT_GE(s.quality, 90) << s.file;
    EXPECT_NE(s.make, nullptr) << s.file;
  }
}

// Returns an empty string when the file cannot be opened.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// mkdtemp fills in the X's in place, so the template must be a writable array. Failure yields an
// empty string, which the caller must check before building paths from it.
std::string make_temp_dir() {
  char templ[] = "/tmp/lumatide_textures_XXXXXX";
  const char* dir = mkdtemp(templ);
  return dir ? dir : "";
}

// Two runs into fresh directories write the same bytes for every file (threads, no clock,
// no rand()).
TEST(TextureSet, GenerationIsByteIdenticalAcrossRuns) {
  std::string a = make_temp_dir(), b = make_temp_dir();
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  for (const std::string& dir : {a, b}) {
    std::string cmd = std::string("'") + GEN_TEXTURES_EXE + "' '" + dir + "' > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  for (const TextureRecipe& s : texture_recipes()) {
    std::string fa = read_file(a + "/" + s.file), fb = read_file(b + "/" + s.file);
    EXPECT_FALSE(fa.empty()) << s.file;
    EXPECT_TRUE(fa == fb) << s.file << " differs between runs";
  }
  std::system(("rm -rf '" + a + "' '" + b + "'").c_str());
}

}  // namespace
