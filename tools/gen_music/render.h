// Renders the score to a stereo mix: all voices into the buses (in parallel over windows of the
// timeline), the side-chain shape from the kicks, then the echo and reverb returns and the
// final fade.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "arrangement.h"

struct Stereo {
  std::vector<float> left, right;
};

// Instruments whose entry in `muted` is true are left out (for listening to parts alone); the
// kicks still shape the side-chain.
using Mute_set = std::array<bool, instrument_count>;
Stereo render_mix(const Score& score, int64_t samples, int threads, const Mute_set& muted = {});
