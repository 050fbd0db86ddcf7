// The instruments: one synthesis function per instrument renders one note into the mix buses.
#pragma once

#include <cstdint>

#include "arrangement.h"

// Automation is read once per block of this many samples, the side-chain shapes once per step of
// this many.
constexpr int automation_block = 32;
constexpr int side_chain_step = 8;

// The buses every voice adds into, one float per sample. The drums pass a soft clipper that
// rounds off the peaks where kick and clap coincide, then join the beat bus (everything but the
// effects), which passes the builds' rising high pass; impacts, crashes, risers and the finale's
// sweep go to the effects bus, which nothing ducks or filters. `duck` and `pump` (read only, one
// value per side_chain_step samples) are the side-chain shapes 0..1 that follow each kick:
// `duck` clears the bass out of the kick's way within 110 ms, `pump` breathes the pads and
// leads over about a beat.
struct Buses {
  float* left;
  float* right;
  float* drum_left;
  float* drum_right;
  float* fx_left;
  float* fx_right;
  float* reverb_send;
  float* echo_send;
  const float* duck;
  const float* pump;
  const Automation* automation;  // entry i covers samples from i * automation_block
};

// Adds `note` of `instrument` into `buses`, writing only samples in [begin, end). The voice is
// always computed from its own start, so splitting the timeline into windows that are rendered
// separately (in parallel) gives the same samples as one pass. `seed` feeds its noise.
void render_note(Instrument instrument, const Note& note, uint32_t seed, const Buses& buses,
                 int64_t begin, int64_t end);

// Samples from the note's start to the end of its sound, release and decay included.
int64_t note_samples(Instrument instrument, const Note& note);
