// The drawing shortcuts change no byte of any frame: stretches of the timeline are drawn at a
// fixed frame rate twice, in two fresh processes that start alike, once with the shortcuts and
// once with the full call sequence, and every frame's RGB bytes are compared (through a 64-bit
// hash of each frame; the colour buffer's alpha is never read by the program). These cases
// sample the whole timeline and the finale; scripts/test-long.sh compares every frame of the
// whole run at 60 frames per second (the renderer's checksums, with LUMATIDE_FULL_CALLS=1 and
// without).
#include "toolkit/shortcuts.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "host/frame_keep.h"
#include "host/timeline.h"
#include "support/frame_fixture.h"
#include "support/scene_fixture.h"

namespace {

// A stretch of the timeline drawn at `fps` frames per second from demo_time `from` to `to`.
struct Stretch {
  const char* name;
  double from, to;  // demo_time, patterns
  double fps;
};

std::ostream& operator<<(std::ostream& out, const Stretch& stretch) {
  return out << stretch.name;
}

double frame_time(const Stretch& stretch, long k) {
  return stretch.from + k / stretch.fps * patterns_per_second;
}

long frame_count(const Stretch& stretch) {
  long count = 0;
  while (frame_time(stretch, count) <= stretch.to) ++count;
  return count;
}

// FNV-style hash over 64-bit words: any changed byte changes it.
std::uint64_t hash_bytes(const unsigned char* bytes, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 0x100000001b3u;
    hash ^= hash >> 29;
  }
  for (; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
  return hash;
}

// In a child process: the demo's start-up, then every frame of the stretch as the program's
// loop draws it (the kept frame put back where the greetings draw over it), each frame's hash
// stored in hashes[k]. Exit status 0, or 2 when no context can be had.
[[noreturn]] void draw_stretch(const Stretch& stretch, bool shortcuts, std::uint64_t* hashes) {
  if (!open_demo_context()) _exit(2);
  set_drawing_shortcuts(shortcuts);
  std::vector<unsigned char> rgb(640 * 480 * 3);
  const long count = frame_count(stretch);
  for (long k = 0; k < count; ++k) {
    const float t = static_cast<float>(frame_time(stretch, k));
    draw_frame(t);
    glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    hashes[k] = hash_bytes(rgb.data(), rgb.size());
    if (previous_frame_read_after(t)) {
      keep_frame();
      restore_frame();
    }
  }
  _exit(0);
}

// Draws the stretch both ways, side by side; the exit statuses of the two children.
struct Drawn {
  std::vector<std::uint64_t> with_shortcuts, full;
  int status_shortcuts = -1, status_full = -1;
};

Drawn draw_both_ways(const Stretch& stretch) {
  const long count = frame_count(stretch);
  const std::size_t bytes = 2 * count * sizeof(std::uint64_t);
  void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  Drawn drawn;
  if (shared == MAP_FAILED) return drawn;
  auto* hashes = static_cast<std::uint64_t*>(shared);
  std::memset(hashes, 0, bytes);
  const pid_t with = fork();
  if (with == 0) draw_stretch(stretch, true, hashes);
  const pid_t without = fork();
  if (without == 0) draw_stretch(stretch, false, hashes + count);
  int status = 0;
  if (with > 0 && waitpid(with, &status, 0) == with)
    drawn.status_shortcuts = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  if (without > 0 && waitpid(without, &status, 0) == without)
    drawn.status_full = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  drawn.with_shortcuts.assign(hashes, hashes + count);
  drawn.full.assign(hashes + count, hashes + 2 * count);
  munmap(shared, bytes);
  return drawn;
}

void expect_same_frames(const Stretch& stretch) {
  const Drawn drawn = draw_both_ways(stretch);
  if (drawn.status_shortcuts == 2 || drawn.status_full == 2)
    GTEST_SKIP() << "no headless OpenGL context";
  ASSERT_EQ(drawn.status_shortcuts, 0);
  ASSERT_EQ(drawn.status_full, 0);
  int differing = 0;
  for (std::size_t k = 0; k < drawn.full.size(); ++k)
    if (drawn.with_shortcuts[k] != drawn.full[k] && ++differing <= 10)
      ADD_FAILURE() << "frame " << k << " at demo_time " << frame_time(stretch, long(k))
                    << " differs";
  EXPECT_EQ(differing, 0) << "of " << drawn.full.size() << " frames";
}

class SameFrames : public ::testing::TestWithParam<Stretch> {};

// The whole timeline at one frame per second (every scene, flashes at all phases), the exploding
// mesh's bursts at 24 (every phase of the fade their colour carries), the wave glow finale at 6,
// its wave's sweeps (scene time 0.7 to 1.9, where most of the glow source's points are left out
// or kept by the narrowest margins) at 13, and its fade to black (from 2.1) at 30.
std::vector<Stretch> cheap_stretches() {
  const TimelineRow& bursts = timeline_row("exploding_mesh");
  const TimelineRow& finale = timeline_row("wave_glow");
  return {
      {"WholeTimelineAtOneFps", 0, timeline_end, 1},
      {"ExplodingMeshBursts", bursts.lower, bursts.upper, 24},
      {"WaveGlowRow", finale.lower, finale.upper, 6},
      {"WaveGlowSweepsAt13Fps", finale.first.offset + 0.7, finale.first.offset + 1.9, 13},
      {"WaveGlowFadeToBlack", finale.first.offset + 2.1, finale.upper, 30},
  };
}

TEST_P(SameFrames, WithAndWithoutShortcuts) {
  expect_same_frames(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, SameFrames, ::testing::ValuesIn(cheap_stretches()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
