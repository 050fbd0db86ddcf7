// The sound component on its own, loaded from the run directory as the program loads it. Every
// test runs the component in a child process of its own, without a sound device (an SDL audio
// driver that does not exist) and, where output matters, also through SDL's dummy device, which
// plays in real time. What was played is read back through the component's output tap.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures.h"
#include "host/fsound/fsound.h"
#include "host/fsound/fsound_probe.h"
#include "support/case_names.h"

namespace {

constexpr int kRate = 44100;
constexpr unsigned int kProgramMode = FSOUND_NORMAL | FSOUND_MPEGACCURATE;

struct Component {
  decltype(&FSOUND_SetDriver) set_driver;
  decltype(&FSOUND_Init) init;
  decltype(&FSOUND_Close) close;
  decltype(&FSOUND_Stream_Open) open;
  decltype(&FSOUND_Stream_PlayEx) play;
  decltype(&FSOUND_SetPaused) set_paused;
  decltype(&lumatide_fsound_position) position;
};

template <typename Operation>
void resolve(void* library, const char* name, Operation* operation) {
  *operation = reinterpret_cast<Operation>(dlsym(library, name));
  require(*operation != nullptr, std::string("missing operation ") + name);
}

// In a child: loads the built component.
Component load_component() {
  const char* run_dir = getenv("LUMATIDE_RUN_DIR");
  require(run_dir != nullptr, "LUMATIDE_RUN_DIR is not set");
  const std::string path = std::string(run_dir) + "/libfmod-3.74.1.so";
  void* library = dlopen(path.c_str(), RTLD_NOW);
  require(library != nullptr, "cannot load " + path);
  Component c;
  resolve(library, "FSOUND_SetDriver", &c.set_driver);
  resolve(library, "FSOUND_Init", &c.init);
  resolve(library, "FSOUND_Close", &c.close);
  resolve(library, "FSOUND_Stream_Open", &c.open);
  resolve(library, "FSOUND_Stream_PlayEx", &c.play);
  resolve(library, "FSOUND_SetPaused", &c.set_paused);
  resolve(library, "lumatide_fsound_position", &c.position);
  return c;
}

enum class Output { kNoDevice, kDummyDevice };

std::ostream& operator<<(std::ostream& out, Output output) {
  return out << (output == Output::kNoDevice ? "NoDevice" : "DummyDevice");
}

// In a child: loads the component and starts its output the way the program does, with the
// tap recording into tap_path.
Component start_component(Output output, const std::string& tap_path) {
  setenv("SDL_AUDIODRIVER", output == Output::kNoDevice ? "lumatide-no-such-driver" : "dummy", 1);
  setenv("LUMATIDE_FSOUND_TAP", tap_path.c_str(), 1);
  Component c = load_component();
  c.set_driver(0);
  const bool initialised = c.init(kRate, 32, 8);
  if (output == Output::kNoDevice) {
    require(!initialised, "FSOUND_Init succeeded with a driver that does not exist");
    c.close();
  } else {
    require(initialised, "FSOUND_Init failed with SDL's dummy driver");
  }
  return c;
}

// In a child: waits until the channel's stream has ended (the channel is free again).
void wait_until_finished(const Component& c, int channel, double timeout_s) {
  const double deadline = seconds_now() + timeout_s;
  while (c.set_paused(channel, false)) {
    require(seconds_now() < deadline, "the stream did not finish in time");
    sleep_ms(10);
  }
}

// Opens path, starts it paused and un-pauses it, as the program does. Returns the channel.
int play_from_start(const Component& c, const std::string& path) {
  FSOUND_STREAM* stream = c.open(path.c_str(), kProgramMode, 0, 0);
  require(stream != nullptr, "FSOUND_Stream_Open failed on " + path);
  const int channel = c.play(FSOUND_FREE, stream, nullptr, false);
  require(channel >= 0, "FSOUND_Stream_PlayEx gave no channel");
  require(c.set_paused(channel, true), "FSOUND_SetPaused failed on the new channel");
  require(c.set_paused(channel, false), "FSOUND_SetPaused failed to resume");
  return channel;
}

// Lag (in frames, within ±range) at which the left channel of played best matches pcm.
int best_lag(const std::vector<int16_t>& played, const Pcm& pcm, int frames, int range) {
  int best = 0;
  double best_score = -1e300;
  for (int lag = -range; lag <= range; ++lag) {
    double score = 0;
    for (int i = 0; i < frames; ++i) {
      const int j = i + lag;
      if (j < 0 || 2 * j >= int(played.size())) continue;
      score += double(played[2 * j]) * pcm.samples[size_t(i) * pcm.channels];
    }
    if (score > best_score) {
      best_score = score;
      best = lag;
    }
  }
  return best;
}

double rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Runs body in a child; it must end normally and print nothing on standard error (the
// component has no messages, not even for damaged files).
void expect_child_ok(const std::function<void()>& body) {
  const ChildResult result = run_child(body);
  EXPECT_EQ(result.status, 0) << result.err << result.out;
  EXPECT_EQ(result.err, "");
}

// Files that must not open as a stream.
struct BadFile {
  const char* label;
  std::vector<uint8_t> (*contents)();
};

std::ostream& operator<<(std::ostream& out, const BadFile& c) {
  return out << c.label;
}

std::vector<uint8_t> no_bytes() {
  return {};
}
std::vector<uint8_t> random_100() {
  return random_bytes(100, 1);
}
std::vector<uint8_t> random_4k() {
  return random_bytes(4096, 2);
}
std::vector<uint8_t> random_256k() {
  return random_bytes(256 * 1024, 3);
}
std::vector<uint8_t> random_1m() {
  return random_bytes(1024 * 1024, 4);
}
std::vector<uint8_t> chirp_wav() {
  return make_wav(make_chirp(kRate, 2, kRate / 2));
}
std::vector<uint8_t> noise_wav() {
  Pcm pcm;
  const std::vector<uint8_t> noise = random_bytes(kRate * 2, 5);
  for (size_t i = 0; i + 1 < noise.size(); i += 2) {
    pcm.samples.push_back(int16_t(noise[i] | (noise[i + 1] << 8)));
  }
  return make_wav(pcm);
}
std::vector<uint8_t> text() {
  const std::string words = "not an mp3 at all, just some words in a file\n";
  return std::vector<uint8_t>(words.begin(), words.end());
}

const BadFile kBadFiles[] = {
    {"Empty", no_bytes},       {"Random100Bytes", random_100},
    {"Random4KiB", random_4k}, {"Random256KiB", random_256k},
    {"Random1MiB", random_1m}, {"ChirpWav", chirp_wav},
    {"NoiseWav", noise_wav},   {"Text", text},
};

class BadFileTest : public testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, DoesNotOpen) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  write_file(path, GetParam().contents());
  expect_child_ok([&] {
    const Component c = load_component();
    require(c.open(path.c_str(), kProgramMode, 0, 0) == nullptr, "the file opened as a stream");
  });
}

INSTANTIATE_TEST_SUITE_P(Table, BadFileTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& info) {
                           return std::string(info.param.label);
                         });

TEST(StreamOpen, MissingFileOrDirectoryDoesNotOpen) {
  TempDir dir;
  expect_child_ok([&] {
    const Component c = load_component();
    require(c.open(dir.file("absent.mp3").c_str(), kProgramMode, 0, 0) == nullptr,
            "a missing file opened");
    require(c.open(dir.path.c_str(), kProgramMode, 0, 0) == nullptr, "a directory opened");
    require(c.open(nullptr, kProgramMode, 0, 0) == nullptr, "a null name opened");
  });
}

// MP3 files that must open and play to their end, always at the mix rate.
struct GoodFile {
  const char* label;
  int rate;
  int channels;
  int kbps;
  bool id3_tag;   // an ID3v2 tag before the first frame
  int tolerance;  // frames the played length may differ from the expected one
};

std::ostream& operator<<(std::ostream& out, const GoodFile& c) {
  return out << c.label;
}

const GoodFile kGoodFiles[] = {
    {"Stereo44100", 44100, 2, 128, false, 0},
    {"Mono44100", 44100, 1, 64, false, 0},
    {"Stereo44100WithId3", 44100, 2, 128, true, 0},
    {"Mono22050Resampled", 22050, 1, 64, false, 2},
    {"Stereo48000Resampled", 48000, 2, 128, false, 2},
};

std::vector<uint8_t> id3v2_tag() {
  // Header with a 256-byte body (synchsafe size), the body all padding.
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 0};
  tag.resize(tag.size() + 256, 0);
  return tag;
}

class GoodFileTest : public testing::TestWithParam<GoodFile> {};

TEST_P(GoodFileTest, PlaysToItsEndAtTheMixRate) {
  const GoodFile& f = GetParam();
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  const Pcm pcm = make_chirp(f.rate, f.channels, f.rate / 2);
  std::vector<uint8_t> bytes = encode_mp3(pcm, f.kbps);
  if (f.id3_tag) {
    std::vector<uint8_t> tagged = id3v2_tag();
    tagged.insert(tagged.end(), bytes.begin(), bytes.end());
    bytes = tagged;
  }
  write_file(path, bytes);
  const long long expected = (long long)pcm.frames() * kRate / f.rate;
  expect_child_ok([&] {
    const Component c = start_component(Output::kNoDevice, dir.file("tap"));
    const int channel = play_from_start(c, path);
    wait_until_finished(c, channel, 10.0);
    const long long played = c.position(channel);
    require(std::llabs(played - expected) <= f.tolerance,
            "played " + std::to_string(played) + " frames, expected " + std::to_string(expected));
    const std::vector<int16_t> tap = read_samples(dir.file("tap"));
    require(tap.size() >= size_t(2 * played), "the tap holds less than was played");
    require(rms(tap, 0, size_t(2 * played)) > 2000, "what was played is too quiet");
  });
}

INSTANTIATE_TEST_SUITE_P(Table, GoodFileTest, testing::ValuesIn(kGoodFiles),
                         [](const testing::TestParamInfo<GoodFile>& info) {
                           return std::string(info.param.label);
                         });

// offset and length select a byte range of the file: here each of two MP3 files stored one
// after the other plays alone and exactly as long as its own music.
TEST(StreamOpen, OffsetAndLengthSelectPartOfTheFile) {
  TempDir dir;
  const std::string path = dir.file("pair.mp3");
  const Pcm first = make_chirp(kRate, 2, kRate / 5);
  const Pcm second = make_chirp(kRate, 2, kRate / 3);
  const std::vector<uint8_t> first_bytes = encode_mp3(first, 128);
  std::vector<uint8_t> bytes = first_bytes;
  const std::vector<uint8_t> second_bytes = encode_mp3(second, 128);
  bytes.insert(bytes.end(), second_bytes.begin(), second_bytes.end());
  write_file(path, bytes);
  const int first_size = int(first_bytes.size()), second_size = int(second_bytes.size());
  expect_child_ok([&] {
    const Component c = start_component(Output::kNoDevice, dir.file("tap"));
    struct Part {
      int offset, length;
      long long frames;
    };
    for (const Part& part :
         {Part{0, first_size, first.frames()}, Part{first_size, second_size, second.frames()},
          Part{first_size, 0, second.frames()}}) {
      FSOUND_STREAM* stream = c.open(path.c_str(), kProgramMode, part.offset, part.length);
      require(stream != nullptr, "the part at " + std::to_string(part.offset) + " did not open");
      const int channel = c.play(FSOUND_FREE, stream, nullptr, false);
      wait_until_finished(c, channel, 10.0);
      require(c.position(channel) == part.frames,
              "the part at " + std::to_string(part.offset) + " played " +
                  std::to_string(c.position(channel)) + " frames, not " +
                  std::to_string(part.frames));
    }
    require(c.open(path.c_str(), kProgramMode, int(bytes.size()), 0) == nullptr,
            "a range past the end opened");
  });
}

class PlaybackTest : public testing::TestWithParam<Output> {};

// Gapless: the first frame played is the first frame of the PCM that was encoded, and the
// stream is exactly as long as that PCM.
TEST_P(PlaybackTest, FirstSamplePlayedIsFirstSampleOfTheMusic) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  const Pcm pcm = make_chirp(kRate, 2, kRate);
  write_file(path, encode_mp3(pcm, 192));
  const Output output = GetParam();
  expect_child_ok([&] {
    const Component c = start_component(output, dir.file("tap"));
    const int channel = play_from_start(c, path);
    wait_until_finished(c, channel, 10.0);
    require(c.position(channel) == pcm.frames(), "played " + std::to_string(c.position(channel)) +
                                                     " frames of " + std::to_string(pcm.frames()));
    const std::vector<int16_t> tap = read_samples(dir.file("tap"));
    require(tap.size() >= pcm.samples.size(), "the tap is shorter than the music");
    const int lag = best_lag(tap, pcm, pcm.frames(), 1500);
    require(lag == 0, "the music is heard " + std::to_string(lag) + " frames late");
    // Within the codec's error at a hard start (about a fifth of the amplitude here).
    for (int s = 0; s < 2; ++s) {
      require(std::abs(tap[size_t(s)] - pcm.samples[size_t(s)]) < 2500,
              "first sample " + std::to_string(tap[size_t(s)]) + ", music starts at " +
                  std::to_string(pcm.samples[size_t(s)]));
    }
  });
}

// Playing consumes the stream at real-time pace, with or without a device.
TEST_P(PlaybackTest, ConsumesTheStreamInRealTime) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  write_file(path, encode_mp3(make_chirp(kRate, 2, 4 * kRate), 128));
  const Output output = GetParam();
  expect_child_ok([&] {
    const Component c = start_component(output, dir.file("tap"));
    const double started = seconds_now();
    const int channel = play_from_start(c, path);
    for (int step = 0; step < 4; ++step) {
      sleep_ms(300);
      const double before = seconds_now() - started;
      const long long played = c.position(channel);
      const double after = seconds_now() - started;
      // Generous bounds: ahead by no more than the output buffering, behind by at most half.
      require(played <= after * kRate + 8192,
              std::to_string(played) + " frames played after " + std::to_string(after) + " s");
      require(played >= 0.5 * before * kRate - 8192,
              std::to_string(played) + " frames played after " + std::to_string(before) + " s");
    }
  });
}

// A paused channel holds its position: started paused, paused at once after an unpaused start
// (the program's start-up), and paused in mid-play.
TEST_P(PlaybackTest, HoldsStillWhilePaused) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  write_file(path, encode_mp3(make_chirp(kRate, 2, 2 * kRate), 128));
  const Output output = GetParam();
  expect_child_ok([&] {
    const Component c = start_component(output, dir.file("tap"));
    FSOUND_STREAM* first = c.open(path.c_str(), kProgramMode, 0, 0);
    FSOUND_STREAM* second = c.open(path.c_str(), kProgramMode, 0, 0);
    require(first && second, "FSOUND_Stream_Open failed");
    const int held = c.play(FSOUND_FREE, first, nullptr, true);
    const int paused_at_once = c.play(FSOUND_FREE, second, nullptr, false);
    c.set_paused(paused_at_once, true);
    require(held >= 0 && paused_at_once >= 0 && held != paused_at_once, "bad channels");
    sleep_ms(300);
    require(c.position(held) == 0, "a channel started paused moved");
    require(c.position(paused_at_once) == 0, "a channel paused right after its start moved");

    c.set_paused(held, false);
    sleep_ms(300);
    c.set_paused(held, true);
    const long long stopped_at = c.position(held);
    require(stopped_at > 0, "the un-paused channel did not play");
    sleep_ms(300);
    require(c.position(held) == stopped_at, "the channel moved while paused");
    require(c.position(paused_at_once) == 0, "the other paused channel moved");
  });
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlaybackTest,
                         testing::Values(Output::kNoDevice, Output::kDummyDevice), PrintedName());

// A file cut off in mid-frame plays what it holds, then the output goes on in silence.
TEST(Damage, TruncatedFilePlaysThenGoesSilent) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  const Pcm pcm = make_chirp(kRate, 2, kRate);
  std::vector<uint8_t> bytes = encode_mp3(pcm, 128);
  bytes.resize(bytes.size() / 2 + 101);
  write_file(path, bytes);
  expect_child_ok([&] {
    const Component c = start_component(Output::kNoDevice, dir.file("tap"));
    const int channel = play_from_start(c, path);
    wait_until_finished(c, channel, 10.0);
    const long long played = c.position(channel);
    require(played > pcm.frames() / 3 && played < pcm.frames() * 2 / 3,
            "played " + std::to_string(played) + " frames of about " +
                std::to_string(pcm.frames() / 2));
    sleep_ms(300);
    const std::vector<int16_t> tap = read_samples(dir.file("tap"));
    require(tap.size() >= size_t(2 * played + 2 * kRate / 10), "the output stopped");
    require(best_lag(tap, pcm, int(played) / 2, 200) == 0, "the start was not played in place");
    require(rms(tap, 0, size_t(2 * played)) > 2000, "what was played is too quiet");
    require(rms(tap, size_t(2 * played), tap.size()) == 0, "no silence after the end");
  });
}

// Garbage in the middle of a file is skipped; playing goes on to the end.
TEST(Damage, CorruptMiddlePlaysOnToTheEnd) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  const Pcm pcm = make_chirp(kRate, 2, kRate);
  std::vector<uint8_t> bytes = encode_mp3(pcm, 128);
  const std::vector<uint8_t> garbage = random_bytes(3000, 6);
  std::copy(garbage.begin(), garbage.end(), bytes.begin() + long(bytes.size() / 2));
  write_file(path, bytes);
  expect_child_ok([&] {
    const Component c = start_component(Output::kNoDevice, dir.file("tap"));
    const int channel = play_from_start(c, path);
    wait_until_finished(c, channel, 10.0);
    const long long played = c.position(channel);
    require(played > pcm.frames() * 8 / 10 && played <= pcm.frames() + 1152,
            "played " + std::to_string(played) + " frames of " + std::to_string(pcm.frames()));
    const std::vector<int16_t> tap = read_samples(dir.file("tap"));
    require(tap.size() >= size_t(2 * played), "the tap holds less than was played");
    const size_t tail = size_t(2 * played);
    require(rms(tap, tail - size_t(kRate / 2), tail) > 2000, "nothing was heard after the damage");
  });
}

// Channel numbers that play nothing are ignored: no channel changes.
TEST(Channels, InvalidChannelsAreIgnored) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  write_file(path, encode_mp3(make_chirp(kRate, 2, 2 * kRate), 128));
  expect_child_ok([&] {
    const Component c = start_component(Output::kNoDevice, dir.file("tap"));
    const int channel = play_from_start(c, path);
    require(c.play(FSOUND_FREE, nullptr, nullptr, false) == -1, "a null stream got a channel");
    int not_a_stream = 0;
    require(
        c.play(FSOUND_FREE, reinterpret_cast<FSOUND_STREAM*>(&not_a_stream), nullptr, false) == -1,
        "a foreign pointer got a channel");
    for (int bad : {-1, -3, channel + 1, 31, 32, 1000, -1000}) {
      require(!c.set_paused(bad, true), "pausing channel " + std::to_string(bad) + " succeeded");
    }
    const long long before = c.position(channel);
    sleep_ms(200);
    require(c.position(channel) > before, "the playing channel was paused");
    require(c.position(-1) == -1 && c.position(32) == -1, "positions of channels out of range");
  });
}

}  // namespace
