// Every scene's record (scenes/lasting.h) says exactly what its frames leave for later ones:
// frames chosen from each row and from the stretches its records name are drawn as the program
// draws them, from different starting states, and what they change is compared with what the
// records say: the rand() and lcg_next values drawn, whether the previous picture shows through,
// what becomes of warp_grid, and which texture images and parameters are left changed, each to
// the same value whatever came before. A scene that changes what it leaves without saying so in
// its record fails here, and the replay test shows what that does to single frames.
#include "scenes/lasting.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assets/generators.h"
#include "assets/textures.h"
#include "host/timeline.h"
#include "support/frame_fixture.h"
#include "support/random_position.h"
#include "support/timeline_samples.h"
#include "toolkit/screen.h"
#include "toolkit/warp.h"

namespace {

// Every texture object of the program: the file textures, then the runtime ones.
std::vector<GLuint> all_textures() {
  std::vector<GLuint> names(std::begin(texture_names), std::end(texture_names));
  names.push_back(noise_texture);
  names.push_back(plasma_texture);
  names.push_back(capture_texture);
  return names;
}

constexpr GLenum parameter_names[4] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MIN_FILTER,
                                       GL_TEXTURE_MAG_FILTER};
using Parameters = std::array<GLint, 4>;

// Values the program never sets, so that any it sets shows.
constexpr Parameters sentinel_a = {GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT,
                                   GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST};
constexpr Parameters sentinel_b = {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR,
                                   GL_LINEAR};

Parameters read_parameters(GLuint texture) {
  Parameters p;
  glBindTexture(GL_TEXTURE_2D, texture);
  for (int i = 0; i < 4; ++i) glGetTexParameteriv(GL_TEXTURE_2D, parameter_names[i], &p[i]);
  return p;
}

void write_parameters(GLuint texture, const Parameters& p) {
  glBindTexture(GL_TEXTURE_2D, texture);
  for (int i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, parameter_names[i], p[i]);
}

// A runtime texture's image as RGB, with its size.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool operator==(const Image&) const = default;
};

Image read_image(GLuint texture) {
  Image image;
  image.rgb = read_texture(texture, &image.width, &image.height);
  return image;
}

void write_image(GLuint texture, const Image& image) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
               image.rgb.data());
}

Image solid_image(const Image& like, unsigned char r, unsigned char g, unsigned char b) {
  Image image = like;
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = r;
    image.rgb[i + 1] = g;
    image.rgb[i + 2] = b;
  }
  return image;
}

// The runtime textures whose images frames write.
std::vector<std::pair<const char*, const unsigned*>> runtime_textures() {
  return {{"noise_texture", &noise_texture},
          {"plasma_texture", &plasma_texture},
          {"capture_texture", &capture_texture}};
}

using Grid = std::vector<float>;
constexpr size_t grid_floats = sizeof warp_grid / sizeof(float);

Grid read_grid() {
  const float* first = &warp_grid[0][0];
  return Grid(first, first + grid_floats);
}

void write_grid(const Grid& grid) {
  std::copy(grid.begin(), grid.end(), &warp_grid[0][0]);
}

Grid solid_grid(float u, float v) {
  Grid grid(grid_floats);
  for (size_t i = 0; i < grid.size(); i += 2) {
    grid[i] = u;
    grid[i + 1] = v;
  }
  return grid;
}

// Everything a frame may leave that the checks set or compare, as the process has it.
struct LastingState {
  long rand_drawn;
  std::vector<Parameters> parameters;
  std::vector<Image> images;
  Grid grid;
};

LastingState save_state() {
  LastingState s;
  s.rand_drawn = rand_position();
  for (GLuint texture : all_textures()) s.parameters.push_back(read_parameters(texture));
  for (const auto& [name, texture] : runtime_textures()) s.images.push_back(read_image(*texture));
  s.grid = read_grid();
  glBindTexture(GL_TEXTURE_2D, plasma_texture);  // as every frame of the run finds it
  return s;
}

void restore_state(const LastingState& s) {
  set_rand_position(s.rand_drawn);
  const std::vector<GLuint> textures = all_textures();
  for (size_t i = 0; i < textures.size(); ++i) write_parameters(textures[i], s.parameters[i]);
  const auto runtime = runtime_textures();
  for (size_t i = 0; i < runtime.size(); ++i) write_image(*runtime[i].second, s.images[i]);
  write_grid(s.grid);
  glBindTexture(GL_TEXTURE_2D, plasma_texture);
}

// What the records of the frame's scenes say it leaves.
struct Declared {
  int rand_values = 0;
  int lcg_values = 0;
  bool previous_picture = false;
  bool warp_fill = false, warp_easing = false;
  std::set<const unsigned*> images, parameters;
};

Declared declared_at(float demo_time, std::set<const LastingEffect*>& filled) {
  Declared d;
  SceneCall calls[2];
  const int count = timeline_lookup(demo_time, calls);
  for (int i = 0; i < count; ++i)
    for (const LastingEffect& effect : *calls[i].lasting) {
      if (!effect.when.holds(calls[i].scene_time)) continue;
      switch (effect.what) {
        case Lasting::rand_values:
          d.rand_values += effect.values;
          break;
        case Lasting::lcg_values:
          d.lcg_values += effect.values;
          break;
        case Lasting::rand_fill:
          if (filled.insert(&effect).second) d.rand_values += effect.values;
          break;
        case Lasting::previous_picture:
          d.previous_picture |= i == 0;
          break;
        case Lasting::fading_picture:
          break;
        case Lasting::warp_fill:
          d.warp_fill = true;
          break;
        case Lasting::warp_easing:
          d.warp_easing = true;
          break;
        case Lasting::texture_image:
          d.images.insert(effect.texture);
          break;
        case Lasting::texture_parameters:
          d.parameters.insert(effect.texture);
          break;
      }
    }
  if (d.warp_easing) d.warp_fill = false;
  return d;
}

std::string texture_label(GLuint name) {
  for (size_t i = 0; i < texture_files.size(); ++i)
    if (texture_names[i] == name) return texture_files[i].file;
  if (name == noise_texture) return "noise_texture";
  if (name == plasma_texture) return "plasma_texture";
  if (name == capture_texture) return "capture_texture";
  return "texture " + std::to_string(name);
}

class LastingEffects : public ::testing::TestWithParam<TimelineSample> {
 protected:
  void SetUp() override {
    if (!open_demo_context()) GTEST_SKIP() << "no headless OpenGL context";
  }
  float demo_time() const {
    const TimelineSample& s = GetParam();
    return s.before ? std::nextafter(s.time, -1.0f) : s.time;
  }
  static inline std::set<const LastingEffect*> filled;  // rand_fill tables this process filled
};

TEST_P(LastingEffects, AreWhatTheRecordsSay) {
  const float t = demo_time();
  SCOPED_TRACE(testing::Message() << "demo_time " << t);
  const Declared want = declared_at(t, filled);
  const LastingState start = save_state();

  // The random draws.
  restore_state(start);
  const long rand_before = rand_position(), lcg_before = lcg_position();
  draw_frame(t);
  EXPECT_EQ(rand_position() - 3 - rand_before, want.rand_values) << "rand() values drawn";
  const long lcg_drawn = lcg_position() - 3 - lcg_before;
  EXPECT_EQ(lcg_drawn, want.lcg_values) << "lcg_next values drawn";
  const bool lcg_frame = lcg_drawn > 0;  // its pictures and noise follow the generator's state

  // Texture parameters: set, to one value whatever came before, or untouched.
  const std::vector<GLuint> textures = all_textures();
  std::vector<Parameters> after[2];
  for (int pass = 0; pass < 2; ++pass) {
    restore_state(start);
    for (GLuint texture : textures) write_parameters(texture, pass == 0 ? sentinel_a : sentinel_b);
    glBindTexture(GL_TEXTURE_2D, plasma_texture);
    draw_frame(t);
    for (GLuint texture : textures) after[pass].push_back(read_parameters(texture));
  }
  const std::vector<const unsigned*> texture_slots = [&] {
    std::vector<const unsigned*> slots;
    for (size_t i = 0; i < texture_files.size(); ++i) slots.push_back(&texture_names[i]);
    slots.push_back(&noise_texture);
    slots.push_back(&plasma_texture);
    slots.push_back(&capture_texture);
    return slots;
  }();
  for (size_t k = 0; k < textures.size(); ++k) {
    bool set = false;
    for (int p = 0; p < 4; ++p) {
      const bool untouched = after[0][k][p] == sentinel_a[p] && after[1][k][p] == sentinel_b[p];
      if (untouched) continue;
      EXPECT_EQ(after[0][k][p], after[1][k][p])
          << texture_label(textures[k]) << " parameter " << p << " depends on earlier frames";
      set = true;
    }
    const bool declared = want.parameters.count(texture_slots[k]) > 0;
    if (set) {
      EXPECT_TRUE(declared) << texture_label(textures[k])
                            << ": parameters left changed without a record";
    } else if (texture_slots[k] != &capture_texture) {
      // Mesa's pop of the texture attributes also restores the default texture object
      // (capture_texture), whose settings a conformant driver may keep: a record may say so.
      EXPECT_FALSE(declared) << texture_label(textures[k])
                             << ": the record says parameters are left";
    }
  }

  // Runtime texture images: written, from the frame's own time and what earlier frames left
  // elsewhere, or untouched.
  const auto runtime = runtime_textures();
  for (size_t i = 0; i < runtime.size(); ++i) {
    const auto& [label, texture] = runtime[i];
    Image image[2], sentinel[2];
    for (int pass = 0; pass < 2; ++pass) {
      restore_state(start);
      sentinel[pass] =
          solid_image(start.images[i], pass ? 200 : 10, pass ? 100 : 20, pass ? 50 : 30);
      write_image(*texture, sentinel[pass]);
      glBindTexture(GL_TEXTURE_2D, plasma_texture);
      draw_frame(t);
      image[pass] = read_image(*texture);
    }
    const bool untouched = image[0] == sentinel[0] && image[1] == sentinel[1];
    EXPECT_EQ(!untouched, want.images.count(texture) > 0)
        << label
        << (untouched ? ": the record says its image is written" : ": written without a record");
    if (!untouched && !lcg_frame) {
      EXPECT_TRUE(image[0] == image[1]) << label << ": the image left depends on the one before";
    }
  }

  // warp_grid: filled whole from the frame's time, eased from what was there, or untouched.
  Grid grids[2];
  const Grid grid_sentinels[2] = {solid_grid(7, -3), solid_grid(-5, 9)};
  for (int pass = 0; pass < 2; ++pass) {
    restore_state(start);
    write_grid(grid_sentinels[pass]);
    draw_frame(t);
    grids[pass] = read_grid();
  }
  const bool grid_untouched = grids[0] == grid_sentinels[0] && grids[1] == grid_sentinels[1];
  bool every_point_written = true;
  for (size_t i = 0; i < grid_floats; ++i)
    every_point_written &=
        grids[0][i] != grid_sentinels[0][i] && grids[1][i] != grid_sentinels[1][i];
  if (want.warp_fill) {
    EXPECT_TRUE(every_point_written && grids[0] == grids[1])
        << "the record says the frame fills warp_grid from its own time";
  } else if (want.warp_easing) {
    EXPECT_FALSE(grid_untouched || grids[0] == grids[1])
        << "the record says the frame eases warp_grid from what the frame before left";
  } else {
    EXPECT_TRUE(grid_untouched) << "warp_grid changed without a record";
  }

  // The previous picture: a frame that does not draw over it ends the same over black and over
  // white. (A frame whose picture follows lcg_next cannot be drawn twice alike.)
  if (!lcg_frame) {
    Frame over[2];
    for (int white = 0; white < 2; ++white) {
      restore_state(start);
      glPushAttrib(GL_COLOR_BUFFER_BIT);
      glClearColor(white, white, white, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glPopAttrib();
      draw_frame(t);
      over[white] = read_frame();
    }
    if (!want.previous_picture) {
      EXPECT_TRUE(over[0].rgb == over[1].rgb)
          << "the picture shows the one before without a record (previous_picture)";
    }
  }
  restore_state(start);
}

INSTANTIATE_TEST_SUITE_P(AcrossTheTimeline, LastingEffects, ::testing::ValuesIn(timeline_samples()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
