// The instruments: one synthesis function per instrument renders one note into the mix buses.
#pragma once

#include <cstdint>

#include "arrangement.h"

// The buses every voice adds into, one float per sample. `duck` (read only) is the side-chain
// shape 0..1 that follows each kick; instruments with a duck depth are turned down by it.
struct Buses {
  float* left;
  float* right;
  float* reverb_send;
  float* echo_send;
  const float* duck;
};

// Adds `note` of `instrument` into `buses`, writing only samples in [begin, end). The voice is
// always computed from its own start, so splitting the timeline into windows that are rendered
// separately (in parallel) gives the same samples as one pass. `seed` feeds its noise.
void render_note(Instrument instrument, const Note& note, uint32_t seed, const Buses& buses,
                 int64_t begin, int64_t end);

// Samples from the note's start to the end of its sound, release and decay included.
int64_t note_samples(Instrument instrument, const Note& note);
