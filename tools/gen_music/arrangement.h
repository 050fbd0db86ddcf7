// The composition as data: which parts play in each section of the timeline (counted in
// patterns of 16 beats), the chord progressions, the lead melody and the one-off cues (crashes,
// impacts, risers, rolls). compose() turns them into the notes every instrument plays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

enum Instrument : uint8_t {
  kick,
  clap,
  rim,
  snare,
  hat,
  open_hat,
  crash,
  tom,
  boom,
  burst,
  riser,
  bass,
  pad,
  stab,
  arp,
  lead,
  bell,
  instrument_count
};

// One note. Times are in sixteenth-note steps from the first sample; pitch is a MIDI number
// (unused by unpitched drums), velocity 0..1, tone 0..1 the brightness of the section.
struct Note {
  double step;
  double length;
  float pitch;
  float velocity;
  float tone;
};

using Score = std::array<std::vector<Note>, instrument_count>;

// Total running time of the music in patterns: the picture ends at 54.5, the music is faded out
// over 54.0 to 54.25.
constexpr double fade_start_pattern = 54.0;
constexpr double fade_end_pattern = 54.25;

// Hard cuts: the whole mix drops out for the sixteenth note before each of these patterns, so
// the cut lands on silence.
constexpr double cut_patterns[] = {2.0, 12.0, 20.0, 34.0, 44.0};

// Every note from pattern 0 up to `end_pattern`, each instrument's list sorted by start.
Score compose(double end_pattern);

const char* instrument_name(Instrument instrument);
