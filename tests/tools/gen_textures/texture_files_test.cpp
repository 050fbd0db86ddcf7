// The generated texture files, as the program and the scenes rely on them: names, JPEG format,
// sizes, wrap seams, dark gutters and borders, and the few regions scenes show alone.
// Files are read from $LUMATIDE_RUN_DIR/data with libjpeg and cross-checked with ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "assets/texture_files.h"
#include "texture_set.h"

// Found by argument-dependent lookup, beside TextureRecipe.
void PrintTo(const TextureRecipe& e, std::ostream* os) {
  *os << e.file;
}

namespace {

// What the tests expect of each file: its recipe's size, tiling and use, read from the
// generator's list (one per row of the program's texture_files).
using Expected = TextureRecipe;

const std::vector<Expected>& all_textures() {
  static const std::vector<Expected> all(texture_recipes().begin(), texture_recipes().end());
  return all;
}

struct Decoded {
  bool ok = false;
  int width = 0, height = 0, components = 0, precision = 0;
  bool progressive = false, arithmetic = false;
  J_COLOR_SPACE colour_space = JCS_UNKNOWN;
  int sampling[3][2] = {};               // h, v per component
  int luma_q_first = 0, luma_q_max = 0;  // luminance quantisation table
  std::vector<unsigned char> rgb;        // decoded to RGB, top row first

  float lum(int x, int y) const {
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255;
  }
  int channel(int x, int y, int c) const { return rgb[(size_t(y) * width + x) * 3 + c]; }
  int max_channel(int x, int y) const {
    return std::max({channel(x, y, 0), channel(x, y, 1), channel(x, y, 2)});
  }
};

std::string data_dir() {
  const char* run = std::getenv("LUMATIDE_RUN_DIR");
  return std::string(run ? run : ".") + "/data";
}

Decoded decode(const std::string& path) {
  Decoded d;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  d.width = int(cinfo.image_width);
  d.height = int(cinfo.image_height);
  d.components = cinfo.num_components;
  d.precision = cinfo.data_precision;
  d.progressive = cinfo.progressive_mode;
  d.arithmetic = cinfo.arith_code;
  d.colour_space = cinfo.jpeg_color_space;
  for (int c = 0; c < std::min(3, cinfo.num_components); ++c) {
    d.sampling[c][0] = cinfo.comp_info[c].h_samp_factor;
    d.sampling[c][1] = cinfo.comp_info[c].v_samp_factor;
  }
  if (cinfo.quant_tbl_ptrs[0]) {
    d.luma_q_first = cinfo.quant_tbl_ptrs[0]->quantval[0];
    for (int i = 0; i < 64; ++i)
      d.luma_q_max = std::max<int>(d.luma_q_max, cinfo.quant_tbl_ptrs[0]->quantval[i]);
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  d.rgb.resize(size_t(d.width) * d.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &d.rgb[size_t(cinfo.output_scanline) * d.width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  d.ok = true;
  return d;
}

// Decoded once for the whole suite.
const Decoded& texture(const char* name) {
  static std::map<std::string, Decoded> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, decode(data_dir() + "/" + name)).first;
  return it->second;
}

bool is_power_of_two(int v) {
  return v > 0 && (v & (v - 1)) == 0;
}

// Largest channel value (0..255) over the texel rectangle [x0, x1) x [y0, y1).
int max_in(const Decoded& d, int x0, int y0, int x1, int y1) {
  int m = 0;
  for (int y = std::max(0, y0); y < std::min(d.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(d.width, x1); ++x)
      m = std::max(m, d.max_channel(x, y));
  return m;
}

float mean_lum(const Decoded& d, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += d.lum(x, y);
  return float(sum / ((x1 - x0) * (y1 - y0)));
}

// Dark enough for a black gutter after JPEG coding (ringing next to white glyphs).
constexpr int kDark = 24;

class TextureFile : public testing::TestWithParam<Expected> {};

TEST_P(TextureFile, IsBaselineThreeComponentColourJpeg) {
  const Expected& e = GetParam();
  const Decoded& d = texture(e.file);
  ASSERT_TRUE(d.ok) << data_dir() << "/" << e.file << " missing";
  EXPECT_EQ(d.components, 3);
  EXPECT_EQ(d.colour_space, JCS_YCbCr);
  EXPECT_EQ(d.precision, 8);
  EXPECT_FALSE(d.progressive);
  EXPECT_FALSE(d.arithmetic);
}

TEST_P(TextureFile, HasItsPowerOfTwoSize) {
  const Expected& e = GetParam();
  const Decoded& d = texture(e.file);
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(is_power_of_two(d.width) && is_power_of_two(d.height));
  EXPECT_EQ(d.width % 4, 0);
  EXPECT_EQ(d.width, e.size);
  EXPECT_EQ(d.height, e.size);
}

TEST_P(TextureFile, IsCodedAtQuality90OrBetter) {
  // libjpeg's quality q scales the standard luminance table (first entry 16, largest 121) by
  // (200 - 2q) %: quality 90 gives at most 3 and 24.
  const Decoded& d = texture(GetParam().file);
  ASSERT_TRUE(d.ok);
  EXPECT_LE(d.luma_q_first, 3);
  EXPECT_LE(d.luma_q_max, 24);
}

// Textures shown scaled, scrolled or wrapped.
class TiledTexture : public testing::TestWithParam<Expected> {};

TEST_P(TiledTexture, WrapSeamIsNoHarderThanTheInterior) {
  const Expected& e = GetParam();
  const Decoded& d = texture(e.file);
  ASSERT_TRUE(d.ok);
  // Mean absolute step between neighbouring texels, inside and across each seam.
  auto step = [&](int x0, int y0, int x1, int y1) {
    double s = 0;
    for (int c = 0; c < 3; ++c) s += std::abs(d.channel(x0, y0, c) - d.channel(x1, y1, c));
    return s / 3;
  };
  double inner_h = 0, seam_h = 0, inner_v = 0, seam_v = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x + 1 < d.width; ++x) inner_h += step(x, y, x + 1, y);
    seam_h += step(d.width - 1, y, 0, y);
  }
  for (int x = 0; x < d.width; ++x) {
    for (int y = 0; y + 1 < d.height; ++y) inner_v += step(x, y, x, y + 1);
    seam_v += step(x, d.height - 1, x, 0);
  }
  inner_h /= double(d.height) * (d.width - 1);
  inner_v /= double(d.width) * (d.height - 1);
  seam_h /= d.height;
  seam_v /= d.width;
  if (e.glyph_cell > 0) {
    // A glyph grid: the seam is one more cell boundary, so compare it with the others.
    inner_h = inner_v = 0;
    int n = 0;
    for (int k = e.glyph_cell; k < d.width; k += e.glyph_cell, ++n)
      for (int i = 0; i < d.width; ++i) {
        inner_h += step(k - 1, i, k, i) / d.width;
        inner_v += step(i, k - 1, i, k) / d.width;
      }
    inner_h /= n;
    inner_v /= n;
  }
  EXPECT_LE(seam_h, 2.0 * inner_h + 2) << "left/right seam";
  EXPECT_LE(seam_v, 2.0 * inner_v + 2) << "top/bottom seam";
}

// Images added onto the picture (captions, bands, tiles, emblem, ornament, closing picture).
class AddedTexture : public testing::TestWithParam<Expected> {};

TEST_P(AddedTexture, SitsOnBlack) {
  const Expected& e = GetParam();
  const Decoded& d = texture(e.file);
  ASSERT_TRUE(d.ok);
  EXPECT_LT(mean_lum(d, 0, 0, d.width, d.height), 0.25f);
  // Most of the picture is background: the median texel is near black.
  std::vector<float> l;
  for (int y = 0; y < d.height; y += 2)
    for (int x = 0; x < d.width; x += 2) l.push_back(d.lum(x, y));
  std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
  EXPECT_LT(l[l.size() / 2], 0.12f);
}

std::string param_name(const testing::TestParamInfo<Expected>& info) {
  std::string n = info.param.file;
  return "n" + n.substr(0, n.find('.'));
}

std::vector<Expected> textures_where(bool (*keep)(const Expected&)) {
  std::vector<Expected> out;
  for (const Expected& e : all_textures())
    if (keep(e)) out.push_back(e);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Every, TextureFile, testing::ValuesIn(all_textures()), param_name);
INSTANTIATE_TEST_SUITE_P(
    Tiled, TiledTexture,
    testing::ValuesIn(textures_where([](const Expected& e) { return e.tileable; })), param_name);
INSTANTIATE_TEST_SUITE_P(Added, AddedTexture,
                         testing::ValuesIn(textures_where([](const Expected& e) {
                           return e.use == TextureUse::added;
                         })),
                         param_name);

TEST(TextureFiles, MagnifiedAtlasesKeepFullChromaAtQuality95) {
  for (const char* name : {"text1.jpg", "3dstylee.jpg"}) {
    const Decoded& d = texture(name);
    ASSERT_TRUE(d.ok) << name;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(d.sampling[c][0], 1) << name << " component " << c;
      EXPECT_EQ(d.sampling[c][1], 1) << name << " component " << c;
    }
    // Quality 95: the standard table at 10 %: first entry 2, largest 12.
    EXPECT_LE(d.luma_q_first, 2) << name;
    EXPECT_LE(d.luma_q_max, 12) << name;
  }
}

// Every caption cell is 256 x 64 with a 4-texel black gutter on all four edges.
TEST(TextureFiles, CaptionCellsHaveDarkGutters) {
  for (const char* name : {"alkutxt.jpg", "alkutxt2.jpg"}) {
    const Decoded& d = texture(name);
    ASSERT_TRUE(d.ok) << name;
    for (int k = 0; k <= 8; ++k)
      EXPECT_LE(max_in(d, 0, k * 64 - 4, 512, k * 64 + 4), kDark) << name << " row edge " << k;
    for (int x : {0, 256, 512})
      EXPECT_LE(max_in(d, x - 4, 0, x + 4, 512), kDark) << name << " column edge " << x;
    // ...and every used cell has a word in it.
    for (int cell = 0; cell < 16; ++cell) {
      if (std::string(name) == "alkutxt2.jpg" && (cell == 6 || cell == 7)) continue;
      int x0 = cell > 7 ? 256 : 0, y0 = (cell % 8) * 64;
      EXPECT_GT(max_in(d, x0, y0, x0 + 256, y0 + 64), 200) << name << " cell " << cell;
    }
  }
}

TEST(TextureFiles, UnusedCaptionCellsAreBlack) {
  const Decoded& d = texture("alkutxt2.jpg");
  ASSERT_TRUE(d.ok);
  EXPECT_LE(max_in(d, 0, 6 * 64, 256, 8 * 64), kDark) << "lines 22 and 23";
}

// Words are left-aligned: ink starts within a few texels of the cell's gutter.
TEST(TextureFiles, CaptionWordsAreLeftAligned) {
  for (const char* name : {"alkutxt.jpg", "alkutxt2.jpg"}) {
    const Decoded& d = texture(name);
    ASSERT_TRUE(d.ok);
    for (int cell = 0; cell < 16; ++cell) {
      if (std::string(name) == "alkutxt2.jpg" && (cell == 6 || cell == 7)) continue;
      int x0 = cell > 7 ? 256 : 0, y0 = (cell % 8) * 64;
      int first = 256;
      for (int x = 0; x < 256 && first == 256; ++x)
        if (max_in(d, x0 + x, y0, x0 + x + 1, y0 + 64) > 128) first = x;
      EXPECT_GE(first, 4) << name << " cell " << cell;
      EXPECT_LE(first, 16) << name << " cell " << cell;
    }
  }
}

// Each word stays inside its fit: on screen, at the line's greatest age, the ink ends before
// the next word of its phrase starts (or before the screen edge).
TEST(TextureFiles, CaptionWordsStayInsideTheirFit) {
  // Fit per line, as a fraction of the 256-texel cell; 0 for the unused cells 22 and 23.
  constexpr float kFit[32] = {0.36f, 1.00f, 0.60f, 0.60f, 0.63f, 0.96f, 0.33f, 1.00f,
                              0.73f, 0.71f, 1.00f, 0.31f, 0.63f, 1.00f, 0.86f, 1.00f,
                              0.61f, 1.00f, 0.36f, 1.00f, 0.56f, 1.00f, 0,     0,
                              1.00f, 1.00f, 0.37f, 0.91f, 0.39f, 0.90f, 0.68f, 0.89f};
  for (int line = 0; line < 32; ++line) {
    if (kFit[line] == 0) continue;
    const Decoded& d = texture(line < 16 ? "alkutxt.jpg" : "alkutxt2.jpg");
    ASSERT_TRUE(d.ok);
    int r = line % 16, x0 = r > 7 ? 256 : 0, y0 = (r % 8) * 64;
    int last = -1;
    for (int x = 0; x < 256; ++x)
      if (max_in(d, x0 + x, y0, x0 + x + 1, y0 + 64) > 96) last = x;
    EXPECT_GT(last, 0) << "line " << line << " is empty";
    EXPECT_LT(last, kFit[line] * 256) << "line " << line;
  }
}

TEST(TextureFiles, GreetingsAreCentredInTheirBands) {
  const Decoded& d = texture("greetmap.jpg");
  ASSERT_TRUE(d.ok);
  for (int k = 0; k < 11; ++k) {
    int y0 = int(std::ceil(k * 512.0 / 12)), y1 = int(std::floor((k + 1) * 512.0 / 12));
    int left = 512, right = -1, top = 512, bottom = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 512; ++x)
        if (d.max_channel(x, y) > 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "greeting " << k;
    EXPECT_NEAR((left + right) / 2.0, 255.5, 6) << "greeting " << k;
    // Even a word of x-height letters only ("mesa") fills a good part of the band height.
    EXPECT_GT(bottom - top, (y1 - y0) * 0.3) << "greeting " << k;
  }
}

TEST(TextureFiles, GreetingBandsAreSeparatedAndBandElevenIsBlack) {
  const Decoded& d = texture("greetmap.jpg");
  ASSERT_TRUE(d.ok);
  for (int k = 0; k <= 11; ++k) {
    double edge = k * 512.0 / 12;
    EXPECT_LE(max_in(d, 0, int(std::floor(edge)) - 4, 512, int(std::ceil(edge)) + 4), kDark)
        << "band boundary " << k;
  }
  EXPECT_LE(max_in(d, 0, int(11 * 512.0 / 12), 512, 512), kDark) << "band 11";
  for (int k = 0; k < 11; ++k) {
    int y0 = int(std::ceil(k * 512.0 / 12)), y1 = int(std::floor((k + 1) * 512.0 / 12));
    EXPECT_GT(max_in(d, 0, y0, 512, y1), 200) << "greeting " << k;
  }
}

TEST(TextureFiles, TitleBandLimitsAndEdgesAreDark) {
  struct Atlas {
    const char* name;
    std::vector<double> limits;
  };
  const Atlas atlases[] = {{"kpadcv.jpg", {0.25, 0.375, 0.5, 0.625}},
                           {"fa2wab.jpg", {0.125, 0.25, 0.5, 0.625, 0.75}}};
  for (const Atlas& a : atlases) {
    const Decoded& d = texture(a.name);
    ASSERT_TRUE(d.ok) << a.name;
    for (double t : a.limits) {
      int y = int(std::lround(t * d.height));
      EXPECT_LE(max_in(d, 0, y - 4, d.width, y + 4), kDark) << a.name << " limit " << t;
    }
    std::vector<double> edges = a.limits;
    edges.insert(edges.begin(), 0.0);
    edges.push_back(1.0);
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
      int y0 = int(std::lround(edges[i] * d.height)),
          y1 = int(std::lround(edges[i + 1] * d.height));
      EXPECT_GT(max_in(d, 0, y0, d.width, y1), 200)
          << a.name << " band " << edges[i] << " is empty";
    }
    EXPECT_LE(max_in(d, 0, 0, d.width, 4), kDark) << a.name << " top";
    EXPECT_LE(max_in(d, 0, d.height - 4, d.width, d.height), kDark) << a.name << " bottom";
    EXPECT_LE(max_in(d, 0, 0, 4, d.height), kDark) << a.name << " left";
    EXPECT_LE(max_in(d, d.width - 4, 0, d.width, d.height), kDark) << a.name << " right";
  }
}

// Brightness where the scenes depend on it: layered many times additively (dim), multiplied
// onto or screened over (bright), or shown opaque and added alike (moderate).
TEST(TextureFiles, BrightnessSuitsHowEachImageIsLayered) {
  struct Range {
    const char* name;
    float lo, hi;
  };
  const Range ranges[] = {
      {"aeaeni.jpg", 0.45f, 0.9f},     // frames are multiplied onto it: mid to high
      {"smoketex.jpg", 0.15f, 0.3f},   // wisps on dark air: white captions are added over it
      {"red3envi.jpg", 0.08f, 0.22f},  // on a slender cage seen from inside, added over itself
      {"interfr2.jpg", 0.02f, 0.15f},  // six additive copies
      {"interfer.jpg", 0.12f, 0.25f},  // a lit ground: the dark greetings stand on the shells
      {"noise3.jpg", 0.06f, 0.3f},     // mid-dark, added on 276 cubes
      {"kounos.jpg", 0.12f, 0.45f},    // moderate: opaque backdrop and added strips
      {"crysenvi.jpg", 0.06f, 0.16f},  // added in layers in two scenes (the window is apart)
      {"text1.jpg", 0.06f, 0.16f},     // sprites over the captions, a tile over the zoom glow
      {"kukka_3d.jpg", 0.02f, 0.08f},  // added, hugely magnified, over the glowing corridor
      // Sphere maps that a scene adds a glow of over themselves: a brighter file turns the
      // frame flat white.
      {"3dstylee.jpg", 0.1f, 0.26f},   // near-black ground, bright lettering
      {"red6envi.jpg", 0.15f, 0.36f},  // deep sunset, light in the sun and the horizon
      {"watenvi.jpg", 0.05f, 0.15f},   // dark water, light in the caustic threads
      {"red4envi.jpg", 0.05f, 0.24f},  // every pixel of the icosahedron, a blocky glow over it
  };
  for (const Range& r : ranges) {
    const Decoded& d = texture(r.name);
    ASSERT_TRUE(d.ok) << r.name;
    float m = mean_lum(d, 0, 0, d.width, d.height);
    EXPECT_GE(m, r.lo) << r.name;
    EXPECT_LE(m, r.hi) << r.name;
  }
}

// The backdrop behind the tumbling mesh keeps its lower left calm; the subject is on the right.
TEST(TextureFiles, BackdropSubjectLeavesTheLowerLeftCalm) {
  const Decoded& d = texture("sidedude.jpg");
  ASSERT_TRUE(d.ok);
  int n = d.width;
  float lower_left = mean_lum(d, 0, n / 2, n * 2 / 5, n);
  float right = mean_lum(d, n / 2, 0, n, n);
  EXPECT_LT(lower_left, 0.5f * right);
}

TEST(TextureFiles, FramedImagesHaveDarkBorders) {
  for (const char* name : {"crossh2.jpg", "loppu.jpg", "lumavihr.jpg"}) {
    const Decoded& d = texture(name);
    ASSERT_TRUE(d.ok) << name;
    int n = d.width;
    EXPECT_LE(max_in(d, 0, 0, n, 2), kDark) << name;
    EXPECT_LE(max_in(d, 0, n - 2, n, n), kDark) << name;
    EXPECT_LE(max_in(d, 0, 0, 2, n), kDark) << name;
    EXPECT_LE(max_in(d, n - 2, 0, n, n), kDark) << name;
  }
}

TEST(TextureFiles, CrosshairIsFourFoldSymmetric) {
  // A quarter turn about the centre maps texel (x, y) to (n - 1 - y, x).
  const Decoded& d = texture("crossh2.jpg");
  ASSERT_TRUE(d.ok);
  int n = d.width;
  double diff = 0, level = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      for (int c = 0; c < 3; ++c) {
        diff += std::abs(d.channel(x, y, c) - d.channel(n - 1 - y, x, c));
        level += d.channel(x, y, c);
      }
  EXPECT_LT(diff, 0.05 * level) << "rotated copy differs";
  EXPECT_GT(max_in(d, n / 2 - 2, n / 2 - 2, n / 2 + 2, n / 2 + 2), 200) << "centre mark";
}

TEST(TextureFiles, ClosingPictureLeavesTheCaptionAreaDark) {
  const Decoded& d = texture("loppu.jpg");
  ASSERT_TRUE(d.ok);
  // Captions 24-31 are added at x 0.47-1, y 0.2-0.7.
  EXPECT_LT(mean_lum(d, int(0.47 * 512), int(0.2 * 512), 512, int(0.7 * 512)), 0.06f);
}

TEST(TextureFiles, CrystalRegionUnderTheMultiplyIsAClearTint) {
  // The frame tunnel multiplies [0.5, 0.5 + g]^2 onto its picture through two to four rings,
  // g up to 0.117 before the rings fade: light glass, so that three layers still leave about
  // 0.6 of the picture, but not white (the rings would vanish) and tinted, not grey.
  const Decoded& d = texture("crysenvi.jpg");
  ASSERT_TRUE(d.ok);
  const int from = 128, to = int(std::ceil(0.617 * d.width));
  double r = 0, g = 0, b = 0;
  float lo = 1;
  int hi = 0;
  for (int y = from; y < to; ++y)
    for (int x = from; x < to; ++x) {
      r += d.channel(x, y, 0);
      g += d.channel(x, y, 1);
      b += d.channel(x, y, 2);
      lo = std::min(lo, d.lum(x, y));
      hi = std::max(hi, std::min({d.channel(x, y, 0), d.channel(x, y, 1), d.channel(x, y, 2)}));
    }
  const double n = double(to - from) * (to - from) * 255;
  r /= n, g /= n, b /= n;
  for (double c : {r, g, b}) {
    EXPECT_GT(c, 0.75) << "three layers of a darker window drown the picture";
    EXPECT_LT(c, 0.95);
  }
  EXPECT_GT(lo, 0.6f) << "a dark texel turns a ring black";
  EXPECT_LT(hi, 245) << "a white texel vanishes under the multiply";
  EXPECT_GT(std::max({r, g, b}) - std::min({r, g, b}), 0.05) << "grey, not a tint";
}

TEST(TextureFiles, StyleAtlasCentreTexelIsAColour) {
  const Decoded& d = texture("3dstylee.jpg");
  ASSERT_TRUE(d.ok);
  // The picture zooms open from texel (128, 128); linear filtering at s = t = 0.5 averages
  // texels 127 and 128 on both axes.
  float centre = d.lum(128, 128);
  float average = (d.lum(127, 127) + d.lum(128, 127) + d.lum(127, 128) + d.lum(128, 128)) / 4;
  for (float v : {centre, average}) {
    EXPECT_GT(v, 0.06f);
    EXPECT_LT(v, 0.94f);
  }
}

TEST(TextureFiles, GlyphGridCornerShownByTheNoiseSnippetHoldsGlyphs) {
  const Decoded& d = texture("text1.jpg");
  ASSERT_TRUE(d.ok);
  int edge = int(std::ceil(0.1625 * d.width)), bright = 0, dark = 0;
  for (int y = 0; y < edge; ++y)
    for (int x = 0; x < edge; ++x) {
      if (d.lum(x, y) > 0.2f) ++bright;  // the grid is dimmed to a background
      if (d.lum(x, y) < 0.1f) ++dark;
    }
  EXPECT_GT(bright, edge * edge / 20) << "glyph texels";
  EXPECT_GT(dark, edge * edge / 3) << "background texels";
}

TEST(TextureFiles, InterferenceCornersAreMidBright) {
  // At the instants the shells shrink to one texel they show the four corners' average, six
  // lit shells adding it over each other: lit, so they do not vanish, but not so bright that
  // the six add up to white.
  const Decoded& d = texture("interfer.jpg");
  ASSERT_TRUE(d.ok);
  int n = d.width - 1;
  float avg = (d.lum(0, 0) + d.lum(n, 0) + d.lum(0, n) + d.lum(n, n)) / 4;
  EXPECT_GT(avg, 0.1f);
  EXPECT_LT(avg, 0.3f);
}

TEST(TextureFiles, EnvironmentLightsAreInTheBottomHalf) {
  // Upward-facing surfaces reflect the bottom half of a sphere map, so the sun and the lamps
  // above the horizon belong there: the brightest 2 % of the disc lies mostly below the middle.
  for (const char* name : {"redenvi.jpg", "red4envi.jpg", "red5envi.jpg", "blueenvi.jpg"}) {
    const Decoded& d = texture(name);
    ASSERT_TRUE(d.ok);
    int n = d.width;
    std::vector<std::pair<float, int>> disc;  // luminance, row
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
        if (dx * dx + dy * dy < 0.2f) disc.push_back({d.lum(x, y), y});
      }
    size_t top = disc.size() / 50;
    std::partial_sort(disc.begin(), disc.begin() + top, disc.end(),
                      [](auto a, auto b) { return a.first > b.first; });
    size_t below = 0;
    for (size_t i = 0; i < top; ++i) below += disc[i].second >= n / 2;
    EXPECT_GT(below, top * 3 / 4) << name;
  }
}

// ImageMagick decodes every file on its own as an 8-bit 3-channel sRGB JPEG of the right size.
TEST(TextureFiles, IndependentDecoderAgrees) {
  for (const Expected& e : all_textures()) {
    std::string cmd = "identify -format '%m %w %h %z %[colorspace] %[channels]' '" + data_dir() +
                      "/" + e.file + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    int status = pclose(p);
    std::string out(buf, n);
    ASSERT_EQ(status, 0) << e.file << ": " << out;
    std::string want =
        "JPEG " + std::to_string(e.size) + " " + std::to_string(e.size) + " 8 sRGB srgb";
    EXPECT_EQ(out.substr(0, want.size()), want) << e.file << ": " << out;
  }
}

}  // namespace
