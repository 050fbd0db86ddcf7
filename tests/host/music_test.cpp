// The program's side of the soundtrack: load_sound_component and init_music in a child process,
// started from a directory that holds a sound component, then moved into a data directory, as
// the program does. The recording stand-in shows the exact calls; the real component shows the
// failure path and that exit() while the music plays ends with the status asked for.
#include "host/music.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "fsound/fixtures.h"

namespace {

std::string run_dir() {
  const char* dir = getenv("LUMATIDE_RUN_DIR");
  return dir ? dir : "";
}

// In a child: loads the component found in start_dir, enters data_dir and sets up the music.
void start_music(const std::string& start_dir, const std::string& data_dir) {
  require(chdir(start_dir.c_str()) == 0, "cannot enter " + start_dir);
  load_sound_component();
  require(chdir(data_dir.c_str()) == 0, "cannot enter " + data_dir);
  init_music();
}

struct Recording {
  TempDir dir;
  std::string log() const { return dir.file("log"); }
};

// Runs start_music against the recording component, then un-pauses as main does.
ChildResult run_recorded(const Recording& recording, bool init_succeeds, bool open_succeeds) {
  return run_child([&] {
    setenv("LUMATIDE_RECORDING_LOG", recording.log().c_str(), 1);
    setenv("LUMATIDE_RECORDING_INIT", init_succeeds ? "1" : "0", 1);
    setenv("LUMATIDE_RECORDING_OPEN", open_succeeds ? "1" : "0", 1);
    require(music_channel == -1, "music_channel is not -1 at start");
    start_music(RECORDING_COMPONENT_DIR, recording.dir.path);
    printf("music_channel %d\n", music_channel);
    set_music_paused(music_channel, 0);
  });
}

std::string text_of(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(InitMusic, CallsTheComponentInOrderWithEveryArgument) {
  Recording recording;
  const ChildResult result = run_recorded(recording, true, true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "music_channel 7\n");
  EXPECT_EQ(text_of(recording.log()),
            "SetDriver 0\n"
            "Init 44100 32 8\n"
            "Stream_Open lumatide.mp3 0x20130 0 0\n"
            "Stream_PlayEx -1 stream null 0\n"
            "SetPaused 7 1\n"
            "SetPaused 7 0\n");
}

TEST(InitMusic, FailedInitClosesAndCarriesOnSilently) {
  Recording recording;
  const ChildResult result = run_recorded(recording, false, true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "music_channel 7\n");
  EXPECT_EQ(text_of(recording.log()),
            "SetDriver 0\n"
            "Init 44100 32 8\n"
            "Close\n"
            "Stream_Open lumatide.mp3 0x20130 0 0\n"
            "Stream_PlayEx -1 stream null 0\n"
            "SetPaused 7 1\n"
            "SetPaused 7 0\n");
}

TEST(InitMusic, StreamThatDoesNotOpenEndsWithStatus1) {
  Recording recording;
  const ChildResult result = run_recorded(recording, true, false);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "could not open mp3\n");
  EXPECT_EQ(text_of(recording.log()),
            "SetDriver 0\n"
            "Init 44100 32 8\n"
            "Stream_Open lumatide.mp3 0x20130 0 0\n");
}

// The clock's origin comes from the component: the moment it reports the first sample heard,
// right after the un-pause (without a device, at once). A component without that report (the
// recording stand-in has only the listed operations) leaves the origin to the un-pause.
TEST(InitMusic, HeardOriginIsReportedAfterTheUnpause) {
  TempDir data;
  write_file(data.file("lumatide.mp3"), encode_mp3(make_chirp(44100, 2, 44100), 128));
  const ChildResult result = run_child([&] {
    setenv("SDL_AUDIODRIVER", "lumatide-no-such-driver", 1);
    start_music(run_dir(), data.path);
    timespec origin;
    require(!music_heard_origin(&origin), "an origin was reported while paused");
    set_music_paused(music_channel, 0);
    const double unpaused = seconds_now();
    require(music_heard_origin(&origin), "no origin reported after the un-pause");
    const double delay_ms = (double(origin.tv_sec) + origin.tv_nsec * 1e-9 - unpaused) * 1e3;
    require(std::abs(delay_ms) < 6, "origin " + std::to_string(delay_ms) + " ms from the un-pause");
  });
  EXPECT_EQ(result.status, 0) << result.err;
  Recording recording;
  const ChildResult recorded = run_child([&] {
    setenv("LUMATIDE_RECORDING_LOG", recording.log().c_str(), 1);
    start_music(RECORDING_COMPONENT_DIR, recording.dir.path);
    set_music_paused(music_channel, 0);
    timespec origin;
    require(!music_heard_origin(&origin), "the stand-in without the report gave an origin");
  });
  EXPECT_EQ(recorded.status, 0) << recorded.err;
}

// Every way the soundtrack can fail to open: the message on standard output, status 1.
enum class Failure {
  kNoSoundtrack,
  kNotAnMp3,
  kDirectory,
  kNoComponent,
  kComponentLacksAnOperation
};

struct FailureCase {
  const char* label;
  Failure failure;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
  return out << c.label;
}

const FailureCase kFailures[] = {
    {"NoSoundtrack", Failure::kNoSoundtrack},
    {"NotAnMp3", Failure::kNotAnMp3},
    {"Directory", Failure::kDirectory},
    {"NoComponent", Failure::kNoComponent},
    {"ComponentLacksAnOperation", Failure::kComponentLacksAnOperation},
};

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, PrintsCouldNotOpenMp3AndEndsWithStatus1) {
  TempDir data, empty;
  const Failure failure = GetParam().failure;
  if (failure == Failure::kNotAnMp3) {
    write_file(data.file("lumatide.mp3"), make_wav(make_chirp(44100, 2, 4410)));
  }
  if (failure == Failure::kDirectory) {
    ASSERT_EQ(mkdir(data.file("lumatide.mp3").c_str(), 0755), 0);
  }
  if (failure == Failure::kNoComponent || failure == Failure::kComponentLacksAnOperation) {
    write_file(data.file("lumatide.mp3"), encode_mp3(make_chirp(44100, 2, 4410), 128));
  }
  std::string start_dir = run_dir();
  if (failure == Failure::kNoComponent) start_dir = empty.path;
  if (failure == Failure::kComponentLacksAnOperation) start_dir = INCOMPLETE_COMPONENT_DIR;
  const ChildResult result = run_child([&] {
    setenv("SDL_AUDIODRIVER", "lumatide-no-such-driver", 1);
    start_music(start_dir, data.path);
    printf("init_music returned\n");
  });
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "could not open mp3\n");
  // Standard error says why: the loader's reason, or what stands in the soundtrack's place.
  if (failure == Failure::kNoComponent) {
    EXPECT_EQ(result.err,
              "cannot load the sound library: ./libfmod-3.74.1.so: cannot open shared object "
              "file: No such file or directory\n");
  } else if (failure == Failure::kComponentLacksAnOperation) {
    EXPECT_NE(result.err.find("undefined symbol: FSOUND_SetPaused"), std::string::npos)
        << result.err;
  } else if (failure == Failure::kNoSoundtrack) {
    EXPECT_EQ(result.err, "lumatide.mp3: No such file or directory\n");
  } else if (failure == Failure::kDirectory) {
    EXPECT_EQ(result.err, "lumatide.mp3: not a regular file\n");
  } else {
    EXPECT_EQ(result.err, "lumatide.mp3: the sound library cannot stream it\n");
  }
}

// When the asset folder could not be entered, the reason says so too.
TEST(FailureReason, NamesTheAssetFolderThatCouldNotBeEntered) {
  TempDir data;
  const ChildResult result = run_child([&] {
    setenv("SDL_AUDIODRIVER", "lumatide-no-such-driver", 1);
    set_asset_folder_error(ENOTDIR);
    start_music(run_dir(), data.path);
  });
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "could not open mp3\n");
  EXPECT_EQ(result.err,
            "lumatide.mp3: No such file or directory (cannot enter data: Not a directory)\n");
}

INSTANTIATE_TEST_SUITE_P(Table, FailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.label);
                         });

// exit() at any moment of playback ends with the status asked for, with the component's
// threads still running: paused, just un-paused, and in mid-play, without a device and with
// SDL's dummy device. Nothing is printed on the way, also with the system's own audio driver
// (on a machine without sound its libraries have complaints to print).
struct ExitCase {
  const char* label;
  const char* audio_driver;  // null: SDL's choice
  int play_ms;               // -1: exit while still paused
  int status;
};

std::ostream& operator<<(std::ostream& out, const ExitCase& c) {
  return out << c.label;
}

const ExitCase kExits[] = {
    {"DefaultDriverWhilePaused", nullptr, -1, 0},
    {"NoDeviceWhilePaused", "lumatide-no-such-driver", -1, 0},
    {"NoDeviceAtUnpause", "lumatide-no-such-driver", 0, 0},
    {"NoDeviceAfter3ms", "lumatide-no-such-driver", 3, 0},
    {"NoDeviceAfter120ms", "lumatide-no-such-driver", 120, 0},
    {"NoDeviceStatus1After50ms", "lumatide-no-such-driver", 50, 1},
    {"DummyDeviceWhilePaused", "dummy", -1, 0},
    {"DummyDeviceAtUnpause", "dummy", 0, 0},
    {"DummyDeviceAfter3ms", "dummy", 3, 0},
    {"DummyDeviceAfter120ms", "dummy", 120, 0},
    {"DummyDeviceStatus1After50ms", "dummy", 50, 1},
};

class ExitTest : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitTest, ExitWhilePlayingKeepsItsStatus) {
  const ExitCase& exit_case = GetParam();
  TempDir data;
  write_file(data.file("lumatide.mp3"), encode_mp3(make_chirp(44100, 2, 2 * 44100), 128));
  for (int round = 0; round < 5; ++round) {
    const ChildResult result = run_child([&] {
      if (exit_case.audio_driver) {
        setenv("SDL_AUDIODRIVER", exit_case.audio_driver, 1);
      } else {
        unsetenv("SDL_AUDIODRIVER");
      }
      start_music(run_dir(), data.path);
      require(music_channel >= 0, "no channel for the music");
      if (exit_case.play_ms >= 0) {
        set_music_paused(music_channel, 0);
        sleep_ms(exit_case.play_ms);
      }
      exit(exit_case.status);
    });
    EXPECT_EQ(result.status, exit_case.status) << "round " << round << ": " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ExitTest, testing::ValuesIn(kExits),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace

// The same with SDL's audio thread running, at many moments at once: the race between exit()
// and that thread is narrow, so it is given many chances.
TEST(ExitSafety, ExitAtManyMomentsWithADevice) {
  TempDir data;
  write_file(data.file("lumatide.mp3"), encode_mp3(make_chirp(44100, 2, 2 * 44100), 128));
  constexpr int kBatches = 10, kChildren = 20;
  int failures = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    pid_t children[kChildren];
    for (int i = 0; i < kChildren; ++i) {
      const int play_ms = (batch * kChildren + i) * 7 % 60;
      children[i] = fork();
      if (children[i] == 0) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        start_music(run_dir(), data.path);
        set_music_paused(music_channel, 0);
        sleep_ms(play_ms);
        exit(0);
      }
    }
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
  }
  EXPECT_EQ(failures, 0) << "of " << kBatches * kChildren << " exits";
}
