// The composition as data: which parts play in each section of the timeline (counted in
// patterns of 16 beats), the chord progressions, the hook and its variants, the one-off cues
// (crashes, impacts, risers, rolls, bells) and the automation curves that move the filters and
// the reverb continuously. compose() turns them into the notes every instrument plays.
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
  shaker,
  ride,
  crash,
  tom,
  boom,
  burst,
  riser,
  sweep,
  bass,
  pad,
  stab,
  arp,
  ratchet,
  lead,
  lead_double,
  bell,
  counter,     // the counter-lines: a plucked lead where the main one rests
  conga,       // hand drums, from the drop after the breakdown
  tambourine,  // from the jelly blob on
  instrument_count
};

// One note. Times are in sixteenth-note steps from the first sample (cues that follow the
// picture sit between steps); pitch is a MIDI number (unused by unpitched drums), velocity 0..1,
// tone 0..1 the note's own accent on top of the section's brightness (for hats how far they
// open, for the hand drums an open tone against a slap).
struct Note {
  double step;
  double length;
  float pitch;
  float velocity;
  float tone;
  float slide_from = 0;     // MIDI pitch the note glides from (0: none)
  bool legato_out = false;  // the next note takes over at this note's end: no long release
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

// The continuous automation at a moment (patterns): brightness 0..1 of the synthesisers'
// filters, the cutoff of the rising high pass on the beat in builds (Hz, 0 when open) and the
// reverb's size 0..1 (about 1 s of decay at 0, 3.5 s at 1), and the gain of the beat bus.
struct Automation {
  float brightness;
  float high_pass_hz;
  float room;
  float gain;
};
Automation automation_at(double pattern);

// A chord: the bass root (MIDI) and three pad tones voiced around middle C.
struct Chord {
  int root;
  std::array<int, 3> tones;
};
// The chord of the bar that holds a pattern time.
Chord chord_at(double pattern);

const char* instrument_name(Instrument instrument);

// For the printed score: each section's start (patterns), what the picture shows there, the
// name of its progression and of its lead's and counter-line's phrases.
struct Section_summary {
  double from;
  const char* picture;
  const char* progression;
  const char* lead;
  const char* counter;
};
std::vector<Section_summary> section_summaries();

// A chord's name (Am, F, E ...).
const char* chord_name(const Chord& chord);
