// The soundtrack as the demo's sound component will read it: the built MP3 decoded gaplessly,
// checked for length, level, silence at the end, and beats on the 139 BPM grid from sample 0;
// plus the mpg123 program's verdict and the generator's determinism.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "loudness.h"
#include "music_decode.h"

namespace {

constexpr double beat_seconds = 60.0 / 139.0;
constexpr double timeline_end = 52320.0 / 139.0;  // 54.5 patterns: 376.403 s
constexpr double faded_by = 374.7;                // 54.25 patterns is 374.68 s

std::string soundtrack_path() {
  const char* run = std::getenv("LUMATIDE_RUN_DIR");
  return std::string(run ? run : ".") + "/data/lumatide.mp3";
}

std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double peak_dbfs(const std::vector<float>& x, size_t from, size_t to) {
  float m = 0;
  for (size_t i = from; i < to && i < x.size(); ++i) m = std::max(m, std::fabs(x[i]));
  return 20 * std::log10(std::max(m, 1e-9f));
}

class Soundtrack : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    audio = new Decoded(decode_mp3(soundtrack_path(), true));
    if (audio->ok) onsets = new std::vector<double>(low_onsets(*audio, 6.0, -35.0, 0.15));
  }
  static void TearDownTestSuite() {
    delete audio;
    delete onsets;
    audio = nullptr;
    onsets = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(audio->ok) << "cannot decode " << soundtrack_path(); }
  static double seconds() { return static_cast<double>(audio->left.size()) / audio->rate; }

  static Decoded* audio;
  static std::vector<double>* onsets;
};
Decoded* Soundtrack::audio = nullptr;
std::vector<double>* Soundtrack::onsets = nullptr;

TEST_F(Soundtrack, StereoAt44100CoveringTheTimeline) {
  EXPECT_EQ(audio->rate, 44100);
  EXPECT_EQ(audio->channels, 2);
  EXPECT_GE(seconds(), timeline_end);
  EXPECT_LE(seconds(), 378.0);
}

// Sample peaks and the peaks between samples (4x oversampled) stay below -1 dBFS.
TEST_F(Soundtrack, NeverClipsAndPeaksStayBelowMinusOneDbfs) {
  const size_t n = audio->left.size();
  for (const std::vector<float>* channel : {&audio->left, &audio->right}) {
    EXPECT_LT(peak_dbfs(*channel, 0, n), -1.0);
    EXPECT_LT(20 * std::log10(true_peak(channel->data(), n)), -1.0);
  }
}

TEST_F(Soundtrack, IntegratedLoudnessNearMinus14) {
  const double lufs =
      integrated_loudness(audio->left.data(), audio->right.data(), audio->left.size(), 44100);
  EXPECT_NEAR(lufs, -14.0, 0.5);
}

// The music fades with the picture and is silent before the timeline ends.
TEST_F(Soundtrack, SilentFromTheEndOfTheFade) {
  const size_t from = static_cast<size_t>(faded_by * audio->rate);
  for (const std::vector<float>* channel : {&audio->left, &audio->right}) {
    EXPECT_LT(peak_dbfs(*channel, from, channel->size()), -60.0);
  }
  // ... and it is not silent just before the fade.
  const size_t before = static_cast<size_t>(372.0 * audio->rate);
  EXPECT_GT(peak_dbfs(audio->left, before, before + audio->rate), -30.0);
}

double section_lufs(const Decoded& audio, double from_pattern, double to_pattern) {
  const double pattern_seconds = 960.0 / 139.0;
  const size_t a = static_cast<size_t>(from_pattern * pattern_seconds * audio.rate);
  const size_t b = static_cast<size_t>(to_pattern * pattern_seconds * audio.rate);
  return integrated_loudness(audio.left.data() + a, audio.right.data() + a, b - a, 44100);
}

// The level follows the picture: quiet titles, a breakdown under the greetings, a calm finale,
// and near silence where the picture fades to black before the next scene.
TEST_F(Soundtrack, SectionLevelsFollowThePicture) {
  struct Contrast {
    double quiet_from, quiet_to, loud_from, loud_to, at_least_lu;
  };
  for (Contrast c :
       {Contrast{0, 2, 2, 7.5, 4}, Contrast{22, 32, 34, 52, 3}, Contrast{52, 54, 34, 52, 3},
        Contrast{7.5, 8, 8, 10, 6}, Contrast{11.5, 12, 12, 14, 6}}) {
    const double quiet = section_lufs(*audio, c.quiet_from, c.quiet_to);
    const double loud = section_lufs(*audio, c.loud_from, c.loud_to);
    EXPECT_GE(loud - quiet, c.at_least_lu)
        << "patterns " << c.quiet_from << "-" << c.quiet_to << " at " << quiet << " LUFS against "
        << c.loud_from << "-" << c.loud_to << " at " << loud;
  }
}

// The mix drops out for the sixteenth before each hard cut, and the cut comes in at full force.
TEST_F(Soundtrack, HardCutsLandOnSilence) {
  const double pattern_seconds = 960.0 / 139.0, step_seconds = 15.0 / 139.0;
  auto rms_db = [&](double from, double to) {
    const size_t a = static_cast<size_t>(from * audio->rate),
                 b = static_cast<size_t>(to * audio->rate);
    double sum = 0;
    for (size_t i = a; i < b; ++i)
      sum += audio->left[i] * audio->left[i] + audio->right[i] * audio->right[i];
    return 10 * std::log10(sum / (2.0 * (b - a)) + 1e-15);
  };
  for (double cut : {2.0, 12.0, 20.0, 34.0, 44.0}) {
    const double t = cut * pattern_seconds;
    const double gap = rms_db(t - step_seconds + 0.004, t - 0.002);
    const double hit = rms_db(t, t + 0.1);
    EXPECT_LT(gap, -40.0) << "before pattern " << cut;
    EXPECT_GT(hit - gap, 25.0) << "at pattern " << cut;
  }
}

// The first sound is on the first sample: no encoder delay, no lead-in silence.
TEST_F(Soundtrack, FirstOnsetAtTheFirstSample) {
  ASSERT_FALSE(onsets->empty());
  EXPECT_LT(onsets->front(), 0.020);
  EXPECT_GT(peak_dbfs(audio->left, 0, audio->rate / 100), -40.0) << "first 10 ms";
}

// Tempo from the decoded onsets alone: the period from their spacing, refined by a least-squares
// fit of onset time against beat number over the whole track.
TEST_F(Soundtrack, TempoIs139Bpm) {
  ASSERT_GT(onsets->size(), 300u);
  std::vector<double> gaps;
  for (size_t i = 1; i < onsets->size(); ++i) {
    const double g = (*onsets)[i] - (*onsets)[i - 1];
    if (g > 0.3 && g < 0.6) gaps.push_back(g);
  }
  ASSERT_FALSE(gaps.empty());
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  double period = gaps[gaps.size() / 2];
  // Fit over a span that doubles each round, so the period is precise enough to number the
  // beats of the next span correctly.
  const double t0 = onsets->front();
  double count = 0;
  for (double span = 30.0;; span *= 2) {
    double sn = 0, st = 0, snn = 0, snt = 0;
    count = 0;
    for (double t : *onsets) {
      if (t - t0 > span) break;
      const double k = std::round((t - t0) / period);
      if (std::fabs(t - t0 - k * period) > 0.03) continue;
      sn += k;
      st += t;
      snn += k * k;
      snt += k * t;
      ++count;
    }
    ASSERT_GT(count, 10);
    period = (count * snt - sn * st) / (count * snn - sn * sn);
    if (t0 + span > onsets->back()) break;
  }
  EXPECT_GT(count, 500);
  EXPECT_NEAR(60.0 / period, 139.0, 0.05);
}

// Low-band onsets land on k * 60/139 s.
TEST_F(Soundtrack, OnsetsFallOnTheBeatGrid) {
  size_t on_grid = 0;
  for (double t : *onsets) {
    const double error = t - std::round(t / beat_seconds) * beat_seconds;
    if (std::fabs(error) <= 0.020) ++on_grid;
  }
  EXPECT_GE(static_cast<double>(on_grid), 0.95 * onsets->size())
      << on_grid << " of " << onsets->size();
}

// Each kick the generator placed is heard within 20 ms of its time in the decoded audio.
TEST_F(Soundtrack, EveryListedKickIsHeardOnTime) {
  std::ifstream in(MUSIC_EVENTS_FILE);
  std::string line;
  size_t kicks = 0, heard = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    long long sample = 0;
    if (!(fields >> name >> sample) || name != "kick") continue;
    ++kicks;
    const double t = sample / 44100.0;
    const auto near = std::lower_bound(onsets->begin(), onsets->end(), t - 0.020);
    if (near != onsets->end() && *near <= t + 0.020) {
      ++heard;
    } else {
      ADD_FAILURE() << "kick at " << t << " s not found";
    }
  }
  EXPECT_GT(kicks, 500u);
  EXPECT_EQ(heard, kicks);
}

// An independent decoder reads the whole file without complaint.
TEST(SoundtrackFile, Mpg123ProgramDecodesItCleanly) {
  const std::string log = (std::filesystem::temp_directory_path() /
                           ("lumatide_mpg123_test_" + std::to_string(getpid()) + ".log"))
                              .string();
  const std::string command =
      std::string(MPG123_PROGRAM) + " -q -t '" + soundtrack_path() + "' > '" + log + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::vector<unsigned char> output = read_bytes(log);
  EXPECT_EQ(std::string(output.begin(), output.end()), "");
  std::filesystem::remove(log);
}

// MPEG-1 Layer III, 192 kbit/s, 44.1 kHz, and the first frame is the LAME information frame.
TEST(SoundtrackFile, StartsWithTheLameHeaderFrame) {
  const std::vector<unsigned char> bytes = read_bytes(soundtrack_path());
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1] & 0xFE, 0xFA);   // sync, MPEG-1, Layer III
  EXPECT_EQ(bytes[2] >> 4, 0xB);      // bitrate index 11: 192 kbit/s
  EXPECT_EQ((bytes[2] >> 2) & 3, 0);  // 44.1 kHz
  const std::string first_frame(bytes.begin(), bytes.begin() + 626);
  EXPECT_NE(first_frame.find("Info"), std::string::npos);
  EXPECT_NE(first_frame.find("LAME"), std::string::npos);
  // Constant bit rate: 192 kbit/s over the decoded length, within a frame or two.
  const Decoded audio = decode_mp3(soundtrack_path(), true);
  const double kbps = bytes.size() * 8.0 / (audio.left.size() / 44100.0) / 1000.0;
  EXPECT_NEAR(kbps, 192.0, 1.0);
}

// Generating runs the whole pipeline; a short piece is enough to compare bytes.
struct Generated {
  std::string mp3, events;
};

Generated generate(const std::string& name, double seconds, int threads) {
  // The process id keeps test runs of several build trees apart.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("lumatide_music_" + name + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  Generated g{(dir / "out.mp3").string(), (dir / "events.txt").string()};
  std::ostringstream command;
  command << GEN_MUSIC_PROGRAM << " --out '" << g.mp3 << "' --events '" << g.events
          << "' --seconds " << seconds << " --threads " << threads << " > /dev/null";
  EXPECT_EQ(std::system(command.str().c_str()), 0) << command.str();
  return g;
}

TEST(Generator, IdenticalBytesOnEveryRunAndThreadCount) {
  const Generated a = generate("a", 16.0, 1);
  const Generated b = generate("b", 16.0, 3);
  const Generated c = generate("c", 16.0, 3);
  const std::vector<unsigned char> mp3 = read_bytes(a.mp3);
  ASSERT_GT(mp3.size(), 100000u);
  EXPECT_TRUE(mp3 == read_bytes(b.mp3));
  EXPECT_TRUE(mp3 == read_bytes(c.mp3));
  EXPECT_TRUE(read_bytes(a.events) == read_bytes(b.events));
  for (const Generated& g : {a, b, c})
    std::filesystem::remove_all(std::filesystem::path(g.mp3).parent_path());
}

// The gapless header hides the encoder's delay and padding exactly: a piece of N samples
// decodes to N samples (without it there would be more), and starts with its first sound.
TEST(Generator, GaplessDecodeGivesExactlyTheGeneratedSamples) {
  const Generated g = generate("gapless", 10.0, 2);
  const Decoded gapless = decode_mp3(g.mp3, true);
  ASSERT_TRUE(gapless.ok);
  EXPECT_EQ(gapless.left.size(), 441000u);
  const Decoded raw = decode_mp3(g.mp3, false);
  ASSERT_TRUE(raw.ok);
  EXPECT_GT(raw.left.size(), 441000u + 576u);
  const std::vector<double> onsets = low_onsets(gapless, 6.0, -35.0, 0.15);
  ASSERT_FALSE(onsets.empty());
  EXPECT_LT(onsets.front(), 0.020);
  std::filesystem::remove_all(std::filesystem::path(g.mp3).parent_path());
}

}  // namespace
