// Renders the score to a stereo mix: all voices into the buses (in parallel over windows of the
// timeline), the side-chain shape from the kicks, the glue compressor on the music bus, then the
// effects, the echo and reverb returns, the low end folded to mono and the final fade.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "arrangement.h"

struct Stereo {
  std::vector<float> left, right;
};

// Instruments whose entry in `muted` is true are left out (for listening to parts alone); the
// kicks still shape the side-chain. `glue` is the music bus compressor's gain, one value per
// sample: when it is empty the compressor measures this render and leaves its gain there; a part
// rendered alone takes the whole mix's gain, so it is heard as it sounds in the mix.
using Mute_set = std::array<bool, instrument_count>;
Stereo render_mix(const Score& score, int64_t samples, int threads, const Mute_set& muted,
                  std::vector<float>& glue);
