// The generator as the build runs it: the same bytes for any number of threads, the gapless
// header hiding the encoder's delay exactly, and parts rendered alone (the bass with its own
// fundamental, the impacts outside the side-chain).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "analysis.h"
#include "host/timeline.h"
#include "low_onsets.h"

namespace {

std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Generating runs the whole pipeline; a short piece is enough to compare bytes.
struct Generated {
  std::string mp3, events;
};

Generated generate(const std::string& name, double seconds, int threads,
                   const std::string& solo = "") {
  // The process id keeps test runs of several build trees apart.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("lumatide_music_" + name + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  Generated g{(dir / "out.mp3").string(), (dir / "events.txt").string()};
  std::ostringstream command;
  command << GEN_MUSIC_PROGRAM << " --out '" << g.mp3 << "' --events '" << g.events
          << "' --seconds " << seconds << " --threads " << threads
          << (solo.empty() ? "" : " --solo " + solo) << " > /dev/null";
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
  const Audio gapless = decode_mp3(g.mp3, true);
  ASSERT_TRUE(gapless.ok);
  EXPECT_EQ(gapless.left.size(), 441000u);
  const Audio raw = decode_mp3(g.mp3, false);
  ASSERT_TRUE(raw.ok);
  EXPECT_GT(raw.left.size(), 441000u + 576u);
  const std::vector<double> onsets = low_onsets(gapless, 6.0, -35.0, 0.15);
  ASSERT_FALSE(onsets.empty());
  EXPECT_LT(onsets.front(), 0.020);
  std::filesystem::remove_all(std::filesystem::path(g.mp3).parent_path());
}

// The bass alone carries its own fundamental (A1 to D2, 41 to 73 Hz), stronger than its
// second harmonic, through the first drop and the captions (patterns 2 to 7.5).
TEST(Generator, BassAloneCarriesItsFundamental) {
  const Generated g = generate("bass", 7.5 / patterns_per_second, 2, "bass");
  const Audio bass = decode_mp3(g.mp3, true);
  ASSERT_TRUE(bass.ok);
  const Harmonics h =
      fundamental_against_second(bass, 2 / patterns_per_second, 7.5 / patterns_per_second);
  EXPECT_GT(h.frames, 50);
  EXPECT_GT(h.fundamental_hz, 40.0);
  EXPECT_LT(h.fundamental_hz, 75.0);
  EXPECT_GT(h.fundamental_minus_second_db, 3.0);
  std::filesystem::remove_all(std::filesystem::path(g.mp3).parent_path());
}

// Impacts are not ducked by the kicks: the impact on the cut at 2 (with the first kick) opens
// as strongly as the one on the main title at 1 (no kick), both at full strength.
TEST(Generator, ImpactsAreOutsideTheSideChain) {
  const Generated g = generate("boom", 2.5 / patterns_per_second, 2, "boom");
  const Audio boom = decode_mp3(g.mp3, true);
  ASSERT_TRUE(boom.ok);
  auto first_20_ms = [&](double pattern) {
    const size_t a = boom.at(pattern / patterns_per_second),
                 b = boom.at(pattern / patterns_per_second + 0.02);
    double sum = 0;
    for (size_t i = a; i < b; ++i)
      sum += boom.left[i] * boom.left[i] + boom.right[i] * boom.right[i];
    return 10 * std::log10(sum + 1e-20);
  };
  EXPECT_NEAR(first_20_ms(2.0), first_20_ms(1.0), 1.0);
  std::filesystem::remove_all(std::filesystem::path(g.mp3).parent_path());
}

}  // namespace
