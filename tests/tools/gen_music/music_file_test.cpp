// The soundtrack as the demo's sound component will read it: the built MP3 decoded gaplessly,
// checked for length, level, silence at the end, beats on the 139 BPM grid from sample 0, and
// as a production: the energy of its sections, its low end, its top, its key and every cue on
// its picture event; plus the mpg123 program's verdict and the header frame.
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

#include "analysis.h"
#include "host/timeline.h"
#include "loudness.h"
#include "low_onsets.h"

namespace {

constexpr double beat_seconds = 60.0 / 139.0;
constexpr double timeline_end_seconds = 52320.0 / 139.0;  // 54.5 patterns: 376.403 s
constexpr double faded_by = 374.7;                        // 54.25 patterns is 374.68 s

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
    audio = new Audio(decode_mp3(soundtrack_path(), true));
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

  static Audio* audio;
  static std::vector<double>* onsets;
};
Audio* Soundtrack::audio = nullptr;
std::vector<double>* Soundtrack::onsets = nullptr;

TEST_F(Soundtrack, StereoAt44100CoveringTheTimeline) {
  EXPECT_EQ(audio->rate, 44100);
  EXPECT_EQ(audio->channels, 2);
  EXPECT_GE(seconds(), timeline_end_seconds);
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

// Mastered for a party system: -12 LUFS integrated with its true peaks at -1 dBTP or below, a
// peak-to-loudness ratio of about 10 dB.
TEST_F(Soundtrack, IntegratedLoudnessNearMinus12) {
  const size_t n = audio->left.size();
  const double lufs = integrated_loudness(audio->left.data(), audio->right.data(), n, 44100);
  EXPECT_NEAR(lufs, -12.0, 0.5);
  const double peak = 20 * std::log10(std::max(true_peak(audio->left.data(), n),
                                               true_peak(audio->right.data(), n)));
  EXPECT_NEAR(peak - lufs, 10.0, 1.5);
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

double section_lufs(const Audio& audio, double from_pattern, double to_pattern) {
  return stretch_lufs(audio, from_pattern / patterns_per_second, to_pattern / patterns_per_second);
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

// Tempo from the decoded onsets alone: the period that fits most of them, refined by a
// least-squares fit of onset time against beat number over the whole track.
TEST_F(Soundtrack, TempoIs139Bpm) {
  ASSERT_GT(onsets->size(), 300u);
  // The period between 0.40 and 0.46 s that puts the most onsets within 20 ms of a grid from
  // the first one (bass notes between the beats fall off it).
  const double t0 = onsets->front();
  double period = 0;
  size_t best = 0;
  for (double p = 0.40; p <= 0.46; p += 0.00002) {
    size_t on = 0;
    for (double t : *onsets) on += std::fabs(std::remainder(t - t0, p)) < 0.020;
    if (on > best) {
      best = on;
      period = p;
    }
  }
  // Fit over a span that doubles each round, so the period is precise enough to number the
  // beats of the next span correctly.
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

// Low-band onsets (kicks on the beats, bass notes between them) land on the sixteenth-note grid,
// k * 15/139 s.
TEST_F(Soundtrack, LowOnsetsFallOnTheSixteenthGrid) {
  const double sixteenth = beat_seconds / 4;
  size_t on_grid = 0;
  for (double t : *onsets) {
    const double error = t - std::round(t / sixteenth) * sixteenth;
    if (std::fabs(error) <= 0.020) ++on_grid;
  }
  EXPECT_GE(static_cast<double>(on_grid), 0.95 * onsets->size())
      << on_grid << " of " << onsets->size();
}

// Each kick the generator placed starts within 5 ms of its time in the decoded audio: the
// steepest rise of the band up to 400 Hz (the kick's pitch falls from 330 Hz) near it, at least
// 3 dB over what was sounding before.
TEST_F(Soundtrack, EveryListedKickIsHeardOnTime) {
  std::ifstream in(MUSIC_EVENTS_FILE);
  std::string line;
  size_t kicks = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    long long sample = 0;
    if (!(fields >> name >> sample) || name != "kick") continue;
    ++kicks;
    const double t = sample / 44100.0;
    const Onset heard = onset_near(*audio, t, 0.020, 30, 400);
    EXPECT_NEAR(heard.seconds, t, 0.005) << "kick at " << t << " s";
    EXPECT_GT(heard.strength_db, 3.0) << "kick at " << t << " s";
  }
  EXPECT_GT(kicks, 500u);
}

// Loudness of each section of the picture (patterns) from the titles to the finale.
struct Stretch {
  double from, to;
};
constexpr Stretch picture_sections[] = {
    {0, 2},     {2, 4},   {4, 7.5}, {7.5, 8}, {8, 10},  {10, 11.5}, {11.5, 12},
    {12, 14},   {14, 16}, {16, 18}, {18, 19}, {19, 20}, {20, 22},   {22, 26},
    {26, 32},   {32, 34}, {34, 36}, {36, 38}, {38, 40}, {40, 42},   {42, 43.5},
    {43.5, 44}, {44, 46}, {46, 48}, {48, 50}, {50, 52}, {52, 54}};

// The zoom glow (50 to 52) is the peak of the piece: louder than every other section by 1 LU.
TEST_F(Soundtrack, ClimaxIsTheLoudestSection) {
  const double climax = section_lufs(*audio, 50, 52);
  for (Stretch s : picture_sections) {
    if (s.from == 50) continue;
    EXPECT_GE(climax - section_lufs(*audio, s.from, s.to), 1.0)
        << "patterns " << s.from << "-" << s.to << " against the climax at " << climax << " LUFS";
  }
}

// A build takes energy away before its drop: each measures at least 2 LU below the drop after it.
TEST_F(Soundtrack, BuildsMeasureBelowTheirDrops) {
  struct Build {
    Stretch build, drop;
  };
  for (Build b :
       {Build{{8, 10}, {10, 11.5}}, Build{{11.5, 12}, {12, 14}}, Build{{19, 20}, {20, 22}},
        Build{{32, 34}, {34, 36}}, Build{{39.5, 40}, {40, 42}}, Build{{43.5, 44}, {44, 46}}}) {
    const double build = section_lufs(*audio, b.build.from, b.build.to);
    const double drop = section_lufs(*audio, b.drop.from, b.drop.to);
    EXPECT_GE(drop - build, 2.0) << "build " << b.build.from << "-" << b.build.to << " at " << build
                                 << " LUFS, drop at " << drop;
  }
}

// Every sound meant for a picture event (title bands, cuts, bursts, greetings, the finale's
// wave) starts within 5 ms of it, clearly above what was sounding before.
TEST_F(Soundtrack, CuesLandOnTheirPictureEvents) {
  const std::vector<Picture_event> events = picture_events();
  ASSERT_GT(events.size(), 50u);
  for (const Picture_event& e : events) {
    const double t = e.pattern / patterns_per_second;
    const Onset heard = onset_near(*audio, t, 0.040, e.low_hz, e.high_hz);
    EXPECT_NEAR(1000 * (heard.seconds - t), 0.0, 5.0) << e.what << " at pattern " << e.pattern;
    EXPECT_GT(heard.strength_db, 3.0) << e.what << " at pattern " << e.pattern;
  }
}

// The low end is not the kick alone: late in each beat of the full-beat stretch (250 to 420 ms
// after the kick, when a kick has died away) the band 40 to 120 Hz stays within 7 dB of its level
// at the kick, because the bass plays there.
TEST_F(Soundtrack, BassFillsTheLowEndBetweenKicks) {
  const double from = 34 / patterns_per_second, to = 52 / patterns_per_second;
  std::vector<double> differences;
  for (double t = from; t + beat_seconds < to; t += beat_seconds) {
    const Spectrum at = average_spectrum(*audio, t, t + 0.1, 4096);
    const Spectrum between = average_spectrum(*audio, t + 0.25, t + 0.42, 4096);
    const double kick = band_power(at.mid, at.bin_hz, 40, 120);
    const double bass = band_power(between.mid, between.bin_hz, 40, 120);
    differences.push_back(10 * std::log10((bass + 1e-20) / (kick + 1e-20)));
  }
  std::nth_element(differences.begin(), differences.begin() + differences.size() / 2,
                   differences.end());
  EXPECT_GT(differences[differences.size() / 2], -7.0);
}

// The track reads as A minor, not as its relative C major, over the full-energy stretch and the
// breakdown.
TEST_F(Soundtrack, ReadsAsAMinor) {
  for (Stretch s : {Stretch{34, 52}, Stretch{22, 32}, Stretch{4, 7.5}}) {
    const Key key = estimate_key(
        average_spectrum(*audio, s.from / patterns_per_second, s.to / patterns_per_second, 8192));
    EXPECT_EQ(key.name(), "A minor") << "patterns " << s.from << "-" << s.to;
  }
}

// The top octave is air, not hiss: over the full-energy stretch 8 to 16 kHz carries at least
// 2 dB less energy than 4 to 8 kHz.
TEST_F(Soundtrack, TopOctaveBelowTheOneUnderIt) {
  const Spectrum s =
      average_spectrum(*audio, 34 / patterns_per_second, 52 / patterns_per_second, 4096);
  auto energy = [&](double lo, double hi) {
    return band_power(s.mid, s.bin_hz, lo, hi) + band_power(s.side, s.bin_hz, lo, hi);
  };
  EXPECT_GT(10 * std::log10(energy(4000, 8000) / energy(8000, 16000)), 2.0);
}

// The low end is mono, as a club system and a phone speaker need it: below 150 Hz the two sides
// correlate at 0.9 or more in every second with sound there (above -50 dBFS).
TEST_F(Soundtrack, LowEndStaysMono) {
  int counted = 0;
  for (const Window_correlation& w : low_band_correlation(*audio, 150, 1.0)) {
    if (w.level_db < -50) continue;
    ++counted;
    EXPECT_GE(w.correlation, 0.9) << "the second from " << w.from << " s";
  }
  EXPECT_GT(counted, 300);
}

// The drop after the breakdown is the peak it has been waiting for: through 34 to 38 (27.6 s)
// the loudness of each moment's 3 s stays at least 1 LU over the first hook (4 to 7.5) for 27 s.
TEST_F(Soundtrack, PayoffHoldsOverTheFirstHook) {
  const Loudness_track track(*audio);
  const double first_hook = track.lufs(4 / patterns_per_second, 7.5 / patterns_per_second);
  EXPECT_GE(seconds_at_or_above(track, 34 / patterns_per_second, 38 / patterns_per_second,
                                first_hook + 1.0),
            27.0);
}

// The ending resolves: as the picture starts to fade (54) a last hit stands over what led to it
// and rings down into the fade (still sounding half a second on, gone by the end of the fade).
TEST_F(Soundtrack, EndsOnAHitThatRingsIntoTheFade) {
  const double hit = 54 / patterns_per_second;
  const Onset heard = onset_near(*audio, hit, 0.020, 30, 400);
  EXPECT_NEAR(heard.seconds, hit, 0.005);
  EXPECT_GT(heard.strength_db, 6.0);
  const Loudness_track track(*audio);
  const double at_hit = track.lufs(hit, hit + 0.2);
  EXPECT_GT(at_hit - track.lufs(hit - 1.0, hit), 3.0) << "the hit stands over the buzz before it";
  EXPECT_GT(track.lufs(hit + 0.5, hit + 0.7), at_hit - 12.0) << "it rings";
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
  const Audio audio = decode_mp3(soundtrack_path(), true);
  const double kbps = bytes.size() * 8.0 / (audio.left.size() / 44100.0) / 1000.0;
  EXPECT_NEAR(kbps, 192.0, 1.0);
}

}  // namespace
