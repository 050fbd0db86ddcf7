// The greetings scene: trails on the uncleared colour buffer, the blackout from T = 2, the
// greeting silhouettes inside their windows and the fading light.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "host/frame_keep.h"
#include "host/timeline.h"
#include "measures.h"
#include "scenes/scenes.h"
#include "support/case_names.h"
#include "support/scene_fixture.h"
#include "toolkit/gl_state.h"
#include "words.h"

namespace {

class Greetings : public SceneTest {};

// Draws the scene at T over a colour buffer filled with `grey`.
Frame frame_over(float grey, float T) {
  fill_colour_buffer(grey);
  EXPECT_EQ(run_scene(scene_greetings, T), GLenum(GL_NO_ERROR)) << "T = " << T;
  return read_frame();
}

struct TrailCase {
  float T;
  double keep;  // share of the previous frame that shows through
};

std::ostream& operator<<(std::ostream& out, const TrailCase& c) {
  return out << "T = " << c.T << ", keep " << c.keep;
}

class GreetingsTrail : public Greetings, public ::testing::WithParamInterface<TrailCase> {};

// The scene adds onto the previous picture scaled by the keep factor: two runs that differ
// only in the previous frame (black or grey) differ by keep x grey wherever nothing opaque
// covers the picture and nothing saturates.
TEST_P(GreetingsTrail, ThePreviousFrameShowsThroughScaledByTheKeepFactor) {
  const TrailCase c = GetParam();
  const double grey = 0.4;
  const Frame over_black = frame_over(0, c.T);
  const Frame over_grey = frame_over(static_cast<float>(grey), c.T);
  char name[64];
  snprintf(name, sizeof name, "greetings_trail_T%.2f", c.T);
  save_frame(over_grey, name);

  // Samples (pixel channels) that neither saturate nor lie under the opaque sliding mesh
  // (where the difference is 0) show the faded previous frame.
  const double expected = c.keep * grey * 255;
  long considered = 0, matching = 0;
  for (int y = 0; y < over_black.height; ++y)
    for (int x = 0; x < over_black.width; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        const int base = over_black.pixel(x, y)[ch];
        if (base + expected > 250) continue;
        ++considered;
        if (std::abs(over_grey.pixel(x, y)[ch] - base - expected) <= 3) ++matching;
      }
  ASSERT_GT(considered, long(over_black.rgb.size() / 4)) << "picture mostly saturated";
  RecordProperty("matching_share", std::to_string(double(matching) / considered));
  EXPECT_GT(matching, considered / 4) << "expected a difference of " << expected;
  if (c.keep == 0) {
    EXPECT_EQ(changed_pixels(over_black, over_grey, 1), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(KeepFactor, GreetingsTrail,
                         ::testing::Values(TrailCase{0.0f, 1.0}, TrailCase{0.5f, 0.75},
                                           TrailCase{1.5f, 0.25}, TrailCase{2.0f, 0.0},
                                           TrailCase{2.5f, 0.0}, TrailCase{6.0f, 0.0}),
                         PrintedName());

// The sliding mesh is drawn opaque over the shells and the trails: where it lies, the frame
// does not depend on the previous one.
TEST_F(Greetings, TheSlidingMeshIsOpaqueOverTheShellsAndTrails) {
  const Frame over_black = frame_over(0, 1.5f);
  const Frame over_grey = frame_over(0.4f, 1.5f);
  long unchanged = 0;
  for (int y = 0; y < over_black.height; ++y)
    for (int x = 0; x < over_black.width; ++x)
      if (std::equal(over_black.pixel(x, y), over_black.pixel(x, y) + 3, over_grey.pixel(x, y)))
        ++unchanged;
  RecordProperty("unchanged_pixels", std::to_string(unchanged));
  EXPECT_GT(unchanged, 640 * 480 / 5);
}

// A run of consecutive frames gives the same picture when the back buffer is thrown away
// between frames and put back by the host, as on a driver that discards it on a swap.
TEST_F(Greetings, TrailsSurviveADiscardedBackBufferThatTheHostRestores) {
  constexpr int frames = 12;
  constexpr double frame_step = patterns_per_second / 60.0;  // 60 frames a second, in patterns
  auto run = [&](bool clobber, bool restore) {
    fill_colour_buffer(0.5f);
    for (int i = 0; i < frames; ++i) {
      EXPECT_EQ(run_scene(scene_greetings, static_cast<float>(0.3 + i * frame_step)),
                GLenum(GL_NO_ERROR));
      if (!clobber) continue;
      keep_frame();
      glPushAttrib(all_attrib_bits);
      glClearColor(1, 0, 1, 1);  // what a discarding driver might leave
      glClear(GL_COLOR_BUFFER_BIT);
      glPopAttrib();
      if (restore) restore_frame();
    }
    return read_frame();
  };
  const Frame undisturbed = run(false, false);
  const Frame restored = run(true, true);
  const Frame discarded = run(true, false);
  save_frame(undisturbed, "greetings_trail_run_undisturbed");
  save_frame(restored, "greetings_trail_run_restored");
  save_frame(discarded, "greetings_trail_run_discarded");
  EXPECT_EQ(changed_pixels(undisturbed, restored, 1), 0);
  // The garbage does reach the picture when nothing restores the frame.
  EXPECT_GT(changed_pixels(undisturbed, discarded, 8), 640 * 480 / 10);
}

// Holds the greeting atlas's image and can swap it for black, so a frame can be drawn with
// the greeting layers changing nothing.
class GreetingAtlas {
 public:
  bool save() {
    glBindTexture(GL_TEXTURE_2D, tex_greetmap);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width_);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height_);
    if (tex_greetmap == 0 || width_ <= 0 || height_ <= 0) return false;
    pixels_.resize(size_t(width_) * height_ * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    return true;
  }
  void upload(bool black) {
    std::vector<unsigned char> zeros;
    if (black) zeros.assign(pixels_.size(), 0);
    glBindTexture(GL_TEXTURE_2D, tex_greetmap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 black ? zeros.data() : pixels_.data());
  }

 private:
  GLint width_ = 0, height_ = 0;
  std::vector<unsigned char> pixels_;
};

struct GreetingCase {
  float T;
  bool darkens;
};

std::ostream& operator<<(std::ostream& out, const GreetingCase& c) {
  return out << "T = " << c.T << (c.darkens ? ", darkens" : ", no change");
}

class GreetingWindows : public Greetings, public ::testing::WithParamInterface<GreetingCase> {};

// Inside a window the greeting darkens a band across the middle of the screen and nothing
// else; outside every window (and at level 0, when a window opens) it changes nothing.
TEST_P(GreetingWindows, TheGreetingDarkensOnlyTheMiddleBandInsideItsWindow) {
  const GreetingCase c = GetParam();
  GreetingAtlas atlas;
  if (!atlas.save()) GTEST_SKIP() << "greetmap.jpg not loaded";
  const Frame with_greeting = frame_over(0, c.T);
  atlas.upload(true);
  const Frame without = frame_over(0, c.T);
  atlas.upload(false);
  char name[64];
  snprintf(name, sizeof name, "greetings_window_T%.2f", c.T);
  save_frame(with_greeting, name);

  // The top and bottom fifths of the screen lie outside every greeting layer.
  EXPECT_EQ(mean_abs_difference(with_greeting, without, {0, 0, 640, 96}), 0.0);
  EXPECT_EQ(mean_abs_difference(with_greeting, without, {0, 384, 640, 480}), 0.0);
  // Pixels the greeting darkened to below 70 % of their brightness, and their centre.
  long darkened = 0;
  double sum_x = 0, sum_y = 0;
  for (int y = 0; y < without.height; ++y)
    for (int x = 0; x < without.width; ++x) {
      const unsigned char* p = with_greeting.pixel(x, y);
      const unsigned char* q = without.pixel(x, y);
      const int lit = p[0] + p[1] + p[2], unlit = q[0] + q[1] + q[2];
      if (unlit > 60 && lit < 0.7 * unlit) ++darkened, sum_x += x, sum_y += y;
    }
  RecordProperty("darkened_pixels", std::to_string(darkened));
  if (c.darkens) {
    ASSERT_GT(darkened, 300) << "T = " << c.T;
    EXPECT_NEAR(sum_x / darkened, 320, 60) << "T = " << c.T;
    EXPECT_NEAR(sum_y / darkened, 240, 20) << "T = " << c.T;
  } else {
    EXPECT_EQ(changed_pixels(with_greeting, without, 0), 0) << "T = " << c.T;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, GreetingWindows,
    ::testing::Values(GreetingCase{5.45f, false}, GreetingCase{5.5f, false},  // level 0 at start
                      GreetingCase{5.55f, true}, GreetingCase{6.35f, true},
                      GreetingCase{7.0f, true},  // window 4, cut off at level 0.05
                      GreetingCase{7.75f, true}, GreetingCase{8.55f, true},
                      GreetingCase{5.8f, false},  // window 0 after its level reached 0
                      GreetingCase{8.8f, false}, GreetingCase{9.5f, false}),
    PrintedName());

// Over the last two units the diffuse light falls to nothing: only the dim default ambient
// term is left on the shells.
TEST_F(Greetings, TheLightFadesOverTheLastTwoUnits) {
  const Frame early = frame_over(0, 10.05f);
  const Frame late = frame_over(0, 11.95f);
  save_frame(early, "greetings_light_T10.05");
  save_frame(late, "greetings_light_T11.95");
  const Rgb a = early.mean(), b = late.mean();
  ASSERT_GT(a.r + a.g + a.b, 30.0) << "the lit shells should show at T = 10.05";
  RecordProperty("light_ratio", std::to_string((b.r + b.g + b.b) / (a.r + a.g + a.b)));
  EXPECT_LT(b.r + b.g + b.b, 0.6 * (a.r + a.g + a.b));
}

TEST_F(Greetings, DrawsWithoutOpenGlErrorsAcrossItsInterval) {
  for (float T : {0.0f, 0.01f, 1.0f, 2.0f, 5.6f, 7.3f, 9.99f, 10.0f, 11.0f, 11.99f}) {
    fill_colour_buffer(0);
    EXPECT_EQ(run_scene(scene_greetings, T), GLenum(GL_NO_ERROR)) << "T = " << T;
  }
}

// The greetings read at their peak: dark silhouettes over shells that "interfer.jpg" keeps lit
// (no black ground), at least 3:1 in luminance against the pixels around them, "sdl" and
// "gcc" over the darkest moments of the shells too.
TEST_F(Greetings, EveryGreetingStandsOutDarkAgainstTheShells) {
  if (!load_word_atlases(run_data_dir()))
    GTEST_SKIP() << "caption, title or greeting atlas missing";
  const std::vector<Word> words = words_on_screen();
  for (const Word& w : words) {
    if (w.kind != Word::greeting) continue;
    const float t = static_cast<float>(w.peak - 22);
    const Frame frame = draw_scene(scene_greetings, t);
    const WordContrast c = word_contrast(word_pixels(w, w.peak, words), frame.rgb.data());
    EXPECT_GE(c.ratio, 3.0) << w.name << " at T = " << t;
    EXPECT_LT(c.text, c.surround) << w.name << " is a dark silhouette";
  }
}

// At the instants the shell texture shrinks to its corner texel (T = 1.5, 3.5, ...), the six
// lit shells add that texel over each other: a light blue, not a white screen.
TEST_F(Greetings, TheShrunkenShellsDoNotTurnWhite) {
  for (float t : {3.5f, 9.5f}) {
    const Frame frame = draw_scene(scene_greetings, t, frame_name("greetings_corner", t));
    EXPECT_LT(measure_exposure(frame.rgb.data(), frame.rgb.size() / 3).white, 0.05) << t;
    EXPECT_GT(mean_level(frame), 20) << "the shells do not vanish, T = " << t;
  }
}

}  // namespace
