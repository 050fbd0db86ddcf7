// The sound component on its own, loaded from the run directory as the program loads it. Every
// test runs the component in a child process of its own, without a sound device (an SDL audio
// driver that does not exist) and, where output matters, also through SDL's dummy device, which
// plays in real time. What was played is read back through the component's output tap.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
  decltype(&lumatide_fsound_heard_at) heard_at;
  decltype(&lumatide_fsound_heard_position) heard_position;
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
  resolve(library, "lumatide_fsound_heard_at", &c.heard_at);
  resolve(library, "lumatide_fsound_heard_position", &c.heard_position);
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

// Lag (in frames, within ±range) at which the left channel of played best matches frames
// [from, from + frames) of pcm.
int best_lag(const std::vector<int16_t>& played, const Pcm& pcm, int frames, int range,
             int from = 0) {
  int best = 0;
  double best_score = -1e300;
  for (int lag = -range; lag <= range; ++lag) {
    double score = 0;
    for (int i = from; i < from + frames; ++i) {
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

// In a child: the tap at tap_path holds pcm from its first sample on, in place (gapless, and
// the first sample within the codec's error at a hard start, about a fifth of the amplitude).
// A device whose pace differs from the clock's has single frames dropped or repeated, at most
// one in 64, once it is 3 ms off (SDL's dummy device runs about 0.5 % fast).
void require_heard_from_its_first_sample(const std::string& tap_path, const Pcm& pcm) {
  const std::vector<int16_t> tap = read_samples(tap_path);
  require(tap.size() >= pcm.samples.size() - pcm.samples.size() / 64,
          "the tap is shorter than the music");
  // In place from its start: over its first tenth of a second, before any such frame.
  const int lag = best_lag(tap, pcm, std::min(pcm.frames(), pcm.rate / 10), 1500);
  require(lag == 0, "the music is heard " + std::to_string(lag) + " frames late");
  for (int s = 0; s < 2; ++s) {
    require(std::abs(tap[size_t(s)] - pcm.samples[size_t(s)]) < 2500,
            "first sample heard " + std::to_string(tap[size_t(s)]) + ", music starts at " +
                std::to_string(pcm.samples[size_t(s)]));
  }
}

double rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Runs body in a child; it must end normally and print nothing on standard error (the
// component has no messages, not even for damaged files). A child still running after
// timeout_s (a hang) is killed and fails.
void expect_child_ok(const std::function<void()>& body, int timeout_s = 60) {
  const ChildResult result = run_child(body, timeout_s);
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

// Only a regular file opens, and nothing else blocks: a FIFO without a writer would hold a
// plain open for ever (the child's timeout would end it), a device would be read for ever.
TEST(StreamOpen, OnlyRegularFilesOpenAndNothingBlocks) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.mp3");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string music = dir.file("music.mp3");
  write_file(music, encode_mp3(make_chirp(kRate, 2, kRate / 4), 128));
  const std::string link = dir.file("link.mp3");
  ASSERT_EQ(symlink(music.c_str(), link.c_str()), 0);
  expect_child_ok(
      [&] {
        const Component c = load_component();
        for (const std::string& name : {dir.file("absent.mp3"), dir.path, fifo,
                                        std::string("/dev/zero"), std::string("/dev/null")})
          require(c.open(name.c_str(), kProgramMode, 0, 0) == nullptr, name + " opened");
        require(c.open(nullptr, kProgramMode, 0, 0) == nullptr, "a null name opened");
        require(c.open(link.c_str(), kProgramMode, 0, 0) != nullptr,
                "a link to a regular file did not open");
      },
      20);
}

// A file that holds no music at all is answered promptly, however large: the search for the
// first frame ends 16 MiB after the start. (2 GiB of zeros, a sparse file.)
TEST(StreamOpen, LargeFileWithoutMusicIsRefusedPromptly) {
  TempDir dir;
  const std::string path = dir.file("zeros.mp3");
  ASSERT_EQ(resize_sparse(path, off_t(2) << 30), 0);
  expect_child_ok(
      [&] {
        const Component c = load_component();
        require(c.open(path.c_str(), kProgramMode, 0, 0) == nullptr, "2 GiB of zeros opened");
      },
      20);
}

// MP3 files that must open and play to their end, always at the mix rate, some after bytes
// that are not music. A start of the music after such bytes is heard first, at once.
enum class Before { kNothing, kId3Tag, kLargeId3Tag, kJunk };

struct GoodFile {
  const char* label;
  int rate;
  int channels;
  int kbps;
  int frames;       // of music; 0: half a second
  bool info_frame;  // LAME's Info frame first (without it nothing trims the codec's delays)
  Before before;    // bytes before the first frame
  int tolerance;    // frames the played length may differ from the expected one
};

std::ostream& operator<<(std::ostream& out, const GoodFile& c) {
  return out << c.label;
}

const GoodFile kGoodFiles[] = {
    {"Stereo44100", 44100, 2, 128, 0, true, Before::kNothing, 0},
    {"Mono44100", 44100, 1, 64, 0, true, Before::kNothing, 0},
    {"Stereo44100WithId3", 44100, 2, 128, 0, true, Before::kId3Tag, 0},
    {"Stereo44100After5MBId3Tag", 44100, 2, 128, 0, true, Before::kLargeId3Tag, 0},
    {"Stereo44100After10MBOfJunk", 44100, 2, 128, 0, true, Before::kJunk, 0},
    {"TwoFramesAfterInfoFrame", 44100, 2, 128, 200, true, Before::kNothing, 0},
    {"TwoFramesAlone", 44100, 2, 128, 200, false, Before::kNothing, 0},
    {"Mono22050Resampled", 22050, 1, 64, 0, true, Before::kNothing, 2},
    {"Stereo48000Resampled", 48000, 2, 128, 0, true, Before::kNothing, 2},
};

// An ID3v2.3 tag with a body of body_bytes (synchsafe size), all padding.
std::vector<uint8_t> id3v2_tag(int body_bytes) {
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
  for (int shift : {21, 14, 7, 0}) tag.push_back(uint8_t((body_bytes >> shift) & 0x7F));
  tag.resize(tag.size() + size_t(body_bytes), 0);
  return tag;
}

std::vector<uint8_t> bytes_before(Before before) {
  switch (before) {
    case Before::kNothing:
      return {};
    case Before::kId3Tag:
      return id3v2_tag(256);
    case Before::kLargeId3Tag:
      return id3v2_tag(5'000'000);
    case Before::kJunk:
      return random_bytes(10'000'000, 9);
  }
  return {};
}

class GoodFileTest : public testing::TestWithParam<GoodFile> {};

TEST_P(GoodFileTest, PlaysToItsEndAtTheMixRate) {
  const GoodFile& f = GetParam();
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  const Pcm pcm = make_chirp(f.rate, f.channels, f.frames ? f.frames : f.rate / 2);
  const std::vector<uint8_t> music = encode_mp3(pcm, f.kbps, f.info_frame);
  std::vector<uint8_t> bytes = bytes_before(f.before);
  bytes.insert(bytes.end(), music.begin(), music.end());
  write_file(path, bytes);
  // Without the Info frame every sample of every frame plays, the codec's delays included.
  const long long source_frames =
      f.info_frame ? pcm.frames() : (long long)frame_starts(music).size() * 1152;
  const long long expected = source_frames * kRate / f.rate;
  expect_child_ok([&] {
    const Component c = start_component(Output::kNoDevice, dir.file("tap"));
    const int channel = play_from_start(c, path);
    wait_until_finished(c, channel, 10.0);
    const long long played = c.position(channel);
    require(std::llabs(played - expected) <= f.tolerance,
            "played " + std::to_string(played) + " frames, expected " + std::to_string(expected));
    const std::vector<int16_t> tap = read_samples(dir.file("tap"));
    require(tap.size() >= size_t(2 * played), "the tap holds less than was played");
    require(rms(tap, 0, size_t(2 * played)) > (f.frames ? 500 : 2000),
            "what was played is too quiet");
    if (f.before != Before::kNothing)
      require(best_lag(tap, pcm, pcm.frames(), 1500) == 0, "the music did not start at once");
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
    require_heard_from_its_first_sample(dir.file("tap"), pcm);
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

// Damage in the middle of a file costs no time: where the decoder cannot decode, the music
// lost becomes silence of its duration, so what follows is heard in its place. The music: a
// quiet tone with a loud marker at kMarker, all of 1.5 s; the damage lies near 0.5 s.
enum class Damage { kRandomBytes, kZeros, kTruncatedFrame, kJunkBetweenFrames, kTagBetweenFrames };

struct DamageCase {
  const char* label;
  Damage damage;
  bool info_frame;  // the stream size it records tells added junk and lost bytes apart
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
  return out << c.label;
}

const DamageCase kDamage[] = {
    {"RandomBytesOverFrames", Damage::kRandomBytes, true},
    {"RandomBytesOverFramesNoInfoFrame", Damage::kRandomBytes, false},
    {"ZerosOverFrames", Damage::kZeros, true},
    {"ZerosOverFramesNoInfoFrame", Damage::kZeros, false},
    {"TruncatedFrame", Damage::kTruncatedFrame, true},
    {"JunkBetweenFrames", Damage::kJunkBetweenFrames, true},
    {"Id3TagBetweenFrames", Damage::kTagBetweenFrames, true},
};

constexpr int kDamageFrames = 3 * kRate / 2;
constexpr int kMarker = kRate;
constexpr int kMarkerFrames = kRate / 10;
// Without the Info frame nothing trims LAME's encoder delay (576) and the decoder's (529).
constexpr int kUntrimmedDelay = 576 + 529;

Pcm tone_with_marker() {
  Pcm pcm;
  pcm.samples.resize(size_t(2 * kDamageFrames));
  for (int i = 0; i < kDamageFrames; ++i) {
    const bool marker = i >= kMarker && i < kMarker + kMarkerFrames;
    const double hz = marker ? 2000.0 : 440.0, amplitude = marker ? 14000.0 : 3000.0;
    const int16_t v = int16_t(amplitude * std::sin(2 * M_PI * hz * i / kRate));
    pcm.samples[size_t(2 * i)] = pcm.samples[size_t(2 * i + 1)] = v;
  }
  return pcm;
}

std::vector<uint8_t> damaged(std::vector<uint8_t> bytes, Damage damage) {
  const std::vector<size_t> frames = frame_starts(bytes);
  const size_t at = frames[frames.size() / 3];  // a frame start near 0.5 s
  const auto junk = random_bytes(3000, 6);
  switch (damage) {
    case Damage::kRandomBytes:  // 3000 bytes written over about 7 frames, from inside one
      std::copy(junk.begin(), junk.end(), bytes.begin() + long(at + 100));
      break;
    case Damage::kZeros:
      std::fill_n(bytes.begin() + long(at + 100), 4000, 0);
      break;
    case Damage::kTruncatedFrame:  // the last 150 bytes of a frame cut out
      bytes.erase(bytes.begin() + long(frames[frames.size() / 3 + 1] - 150),
                  bytes.begin() + long(frames[frames.size() / 3 + 1]));
      break;
    case Damage::kJunkBetweenFrames:
      bytes.insert(bytes.begin() + long(at), junk.begin(), junk.end());
      break;
    case Damage::kTagBetweenFrames: {
      const std::vector<uint8_t> tag = id3v2_tag(8000);
      bytes.insert(bytes.begin() + long(at), tag.begin(), tag.end());
      break;
    }
  }
  return bytes;
}

class DamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, MusicAfterTheDamageIsHeardInItsPlace) {
  const DamageCase& d = GetParam();
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  const Pcm pcm = tone_with_marker();
  const std::vector<uint8_t> music = encode_mp3(pcm, 128, d.info_frame);
  write_file(path, damaged(music, d.damage));
  const long long length =
      d.info_frame ? kDamageFrames : (long long)frame_starts(music).size() * 1152;
  const int delay = d.info_frame ? 0 : kUntrimmedDelay;
  expect_child_ok([&] {
    const Component c = start_component(Output::kNoDevice, dir.file("tap"));
    const int channel = play_from_start(c, path);
    wait_until_finished(c, channel, 10.0);
    const long long played = c.position(channel);
    require(std::llabs(played - length) <= 1152,
            "played " + std::to_string(played) + " frames, not " + std::to_string(length));
    const std::vector<int16_t> tap = read_samples(dir.file("tap"));
    const int lag = best_lag(tap, pcm, kMarkerFrames, 6000, kMarker) - delay;
    require(std::abs(lag) <= 1152, "the marker after the damage is heard " + std::to_string(lag) +
                                       " frames from its place");
  });
}

INSTANTIATE_TEST_SUITE_P(Table, DamageTest, testing::ValuesIn(kDamage), PrintedName());

// Music followed by 2 GiB of zeros (a sparse file): the music plays, and the output's work in
// each period stays small, so closing it (as exit() does) returns at once instead of waiting
// for a search through the zeros. With the Info frame the stream ends with its music; without
// it the zeros count as damage, silence in time, searched only as fast as it plays.
class TrailingZerosTest : public testing::TestWithParam<bool> {};

TEST_P(TrailingZerosTest, MusicPlaysAndTheOutputClosesPromptly) {
  const bool info_frame = GetParam();
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  const Pcm pcm = make_chirp(kRate, 2, kRate / 2);
  write_file(path, encode_mp3(pcm, 128, info_frame));
  ASSERT_EQ(resize_sparse(path, off_t(2) << 30), 0);
  expect_child_ok(
      [&] {
        const Component c = start_component(Output::kDummyDevice, dir.file("tap"));
        const double started = seconds_now();
        const int channel = play_from_start(c, path);
        if (info_frame) {
          wait_until_finished(c, channel, 10.0);
          require(c.position(channel) == pcm.frames(),
                  "played " + std::to_string(c.position(channel)) + " frames, not " +
                      std::to_string(pcm.frames()));
        } else {
          // Half a second of silence in time past the music, the zeros searched meanwhile.
          const long long goal = pcm.frames() + kRate / 2;
          while (c.position(channel) < goal) {
            require(seconds_now() - started < 10, "the silence after the music did not go on");
            sleep_ms(10);
          }
          const long long played = c.position(channel);
          const double elapsed = seconds_now() - started;
          require(
              played <= elapsed * kRate + 8192,
              "played " + std::to_string(played) + " frames in " + std::to_string(elapsed) + " s");
        }
        const std::vector<int16_t> tap = read_samples(dir.file("tap"));
        require(rms(tap, 0, size_t(pcm.frames())) > 2000, "the music was not heard");
        c.close();
      },
      20);
}

INSTANTIATE_TEST_SUITE_P(InfoFrame, TrailingZerosTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithInfoFrame" : "WithoutInfoFrame");
                         });

// An unpaused start is held until the caller pauses: however long the caller is kept from
// its next call (asleep, or the whole process stopped by a signal), a pause right after
// FSOUND_Stream_PlayEx consumes no sample, and the un-pause starts at sample 0.
enum class Stall { kSleep, kProcessStopped };

struct HoldCase {
  Output output;
  Stall stall;
};

std::ostream& operator<<(std::ostream& out, const HoldCase& c) {
  return out << c.output << (c.stall == Stall::kSleep ? "Sleep200ms" : "ProcessStopped300ms");
}

// True when process pid is stopped by a signal. Uses no allocation: it runs in a child forked
// from a process with threads.
bool process_stopped(pid_t pid) {
  char path[64], stat[512];
  snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  const ssize_t got = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (got <= 0) return false;
  stat[got] = '\0';
  const char* name_end = strrchr(stat, ')');
  return name_end && name_end[1] == ' ' && (name_end[2] == 'T' || name_end[2] == 't');
}

// Stops this whole process, every thread of it, for about ms milliseconds: a helper process
// sends SIGCONT once it has seen it stopped and waited.
void stop_this_process_for(int ms) {
  const pid_t self = getpid();
  const pid_t helper = fork();
  if (helper == 0) {
    for (int i = 0; i < 10000 && !process_stopped(self); ++i) sleep_ms(1);
    sleep_ms(ms);
    kill(self, SIGCONT);
    _exit(0);
  }
  raise(SIGSTOP);
  waitpid(helper, nullptr, 0);
}

class StartHoldTest : public testing::TestWithParam<HoldCase> {};

TEST_P(StartHoldTest, PauseAfterAStalledStartFindsSampleZero) {
  const HoldCase& h = GetParam();
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  const Pcm pcm = make_chirp(kRate, 2, kRate);
  write_file(path, encode_mp3(pcm, 192));
  expect_child_ok([&] {
    const Component c = start_component(h.output, dir.file("tap"));
    FSOUND_STREAM* stream = c.open(path.c_str(), kProgramMode, 0, 0);
    require(stream != nullptr, "FSOUND_Stream_Open failed");
    const int channel = c.play(FSOUND_FREE, stream, nullptr, false);
    if (h.stall == Stall::kSleep) {
      sleep_ms(200);
    } else {
      stop_this_process_for(300);
    }
    require(c.set_paused(channel, true), "FSOUND_SetPaused failed on the new channel");
    sleep_ms(300);
    require(c.position(channel) == 0, "the start consumed " + std::to_string(c.position(channel)) +
                                          " frames before the pause");
    require(c.set_paused(channel, false), "FSOUND_SetPaused failed to resume");
    wait_until_finished(c, channel, 10.0);
    require_heard_from_its_first_sample(dir.file("tap"), pcm);
  });
}

INSTANTIATE_TEST_SUITE_P(Stalls, StartHoldTest,
                         testing::Values(HoldCase{Output::kNoDevice, Stall::kSleep},
                                         HoldCase{Output::kNoDevice, Stall::kProcessStopped},
                                         HoldCase{Output::kDummyDevice, Stall::kSleep},
                                         HoldCase{Output::kDummyDevice, Stall::kProcessStopped}),
                         PrintedName());

// A caller that starts a stream unpaused and never pauses it hears it once it goes on: as soon
// as it has worked 20 ms, within about a second when it sleeps.
TEST(StartHold, UnpausedStartPlaysWhenTheCallerGoesOn) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  write_file(path, encode_mp3(make_chirp(kRate, 2, 4 * kRate), 128));
  expect_child_ok([&] {
    const Component c = start_component(Output::kNoDevice, dir.file("tap"));
    FSOUND_STREAM* sleeper = c.open(path.c_str(), kProgramMode, 0, 0);
    FSOUND_STREAM* worker = c.open(path.c_str(), kProgramMode, 0, 0);
    require(sleeper && worker, "FSOUND_Stream_Open failed");
    // Polls (asleep in between) until the channel has played; false after 10 s.
    const auto starts = [&](int channel) {
      for (const double until = seconds_now() + 10; seconds_now() < until; sleep_ms(100))
        if (c.position(channel) > 0) return true;
      return false;
    };
    require(starts(c.play(FSOUND_FREE, sleeper, nullptr, false)),
            "the stream did not start while its caller slept");
    const int worked_on = c.play(FSOUND_FREE, worker, nullptr, false);
    const auto cpu_seconds = [] {
      timespec cpu;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
      return double(cpu.tv_sec) + cpu.tv_nsec * 1e-9;
    };
    volatile unsigned spin = 0;
    for (const double until = cpu_seconds() + 0.1; cpu_seconds() < until;) spin = spin + 1;
    require(starts(worked_on), "the stream did not start while its caller worked on");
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

// FSOUND_Stream_PlayEx gives -1 when every channel is taken.
TEST(Channels, PlayFailsWithMinusOneWhenNoChannelIsFree) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  write_file(path, encode_mp3(make_chirp(kRate, 2, kRate / 4), 128));
  expect_child_ok([&] {
    setenv("SDL_AUDIODRIVER", "lumatide-no-such-driver", 1);
    const Component c = load_component();
    if (!c.init(kRate, 2, 8)) c.close();
    int channels[3];
    for (int& channel : channels)
      channel = c.play(FSOUND_FREE, c.open(path.c_str(), kProgramMode, 0, 0), nullptr, true);
    require(channels[0] == 0 && channels[1] == 1, "the two channels were not given");
    require(channels[2] == -1, "a third stream got channel " + std::to_string(channels[2]));
  });
}

// Where a channel is heard, by the monotonic clock: after an un-pause its next frame is heard at
// a moment reported at once (now without a device; within the device's latency, about 50 ms,
// with one); the heard position then follows the clock; a paused channel reports no moment and
// the frame it holds. A stop of the whole process does not hold the music back: the frames of
// the stop are skipped, and the position heard is the clock's again.
TEST_P(PlaybackTest, HeardPositionFollowsTheClock) {
  TempDir dir;
  const std::string path = dir.file("lumatide.mp3");
  write_file(path, encode_mp3(make_chirp(kRate, 2, 6 * kRate), 128));
  const Output output = GetParam();
  expect_child_ok([&] {
    const Component c = start_component(output, dir.file("tap"));
    FSOUND_STREAM* stream = c.open(path.c_str(), kProgramMode, 0, 0);
    require(stream != nullptr, "FSOUND_Stream_Open failed");
    const int channel = c.play(FSOUND_FREE, stream, nullptr, true);
    require(c.heard_at(channel, 0) == -1, "a paused channel reports when it is heard");
    require(c.heard_position(channel) == 0, "a paused channel at its start is not heard at 0");
    require(c.heard_at(channel + 1, 0) == -1 && c.heard_position(channel + 1) == -1,
            "a free channel reports a position");
    const double unpaused = seconds_now();
    c.set_paused(channel, false);
    const double origin = c.heard_at(channel, 0) * 1e-9;
    const double delay_ms = (origin - unpaused) * 1e3;
    require(delay_ms > -6 && delay_ms < (output == Output::kNoDevice ? 6 : 120),
            "sample 0 is heard " + std::to_string(delay_ms) + " ms after the un-pause");
    require(c.heard_at(channel, kRate) - c.heard_at(channel, 0) == 1'000'000'000,
            "a second of music is not heard a second after its start");
    const auto heard_lead_ms = [&] {
      const double now = seconds_now();
      return (double(c.heard_position(channel)) / kRate - (now - origin)) * 1e3;
    };
    sleep_ms(500);
    require(std::abs(heard_lead_ms()) < 2, "heard " + std::to_string(heard_lead_ms()) + " ms off");
    stop_this_process_for(1000);
    sleep_ms(300);
    require(std::abs(heard_lead_ms()) < 2,
            "after a stop heard " + std::to_string(heard_lead_ms()) + " ms off");
    // What the channel has taken is what is heard, and what the output holds: no more than
    // the device's latency ahead, and not behind by the stop.
    const double taken_lead_ms =
        (double(c.position(channel)) / kRate - (seconds_now() - origin)) * 1e3;
    require(taken_lead_ms > -20 && taken_lead_ms < 150,
            "after a stop the stream is " + std::to_string(taken_lead_ms) + " ms ahead");
    c.set_paused(channel, true);
    const long long held = c.heard_position(channel);
    sleep_ms(200);
    require(c.heard_at(channel, 0) == -1 && c.heard_position(channel) == held,
            "the paused channel moved");
  });
}

}  // namespace
