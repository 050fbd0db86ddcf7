// The track is in A minor at 139 BPM. Each progression spans 8 bars (two patterns), one chord per
// bar, and most end on E major, the harmonic-minor dominant, so every return to Am is a
// cadence. One hook, written over the cadence progression (Am F C G Am F G E), develops through
// the track: stated plainly, pushed into a 3-3-3-3-4 rhythm, gated on sixteenths, answered an
// octave up, laid bare over a softer progression in the breakdown, sung at half speed, doubled
// an octave up with a chord-tone harmony below and lifted into a soaring second phrase after the
// breakdown, replaced by its own climax phrase over F G Am at the peak, and brought home to a
// long A in the finale. Where the lead rests a counter-line (a plucked lead) carries the tune.
// The drums vary at the end of every four and eight bars, and new layers join as the energy
// steps up.
#include "arrangement.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dsp.h"
#include "scenes/on_screen_text.h"

namespace {

constexpr Chord chord_am = {33, {57, 60, 64}};
constexpr Chord chord_f = {29, {57, 60, 65}};
constexpr Chord chord_c = {36, {55, 60, 64}};
constexpr Chord chord_g = {31, {55, 59, 62}};
constexpr Chord chord_em = {28, {55, 59, 64}};
constexpr Chord chord_e = {28, {56, 59, 64}};
constexpr Chord chord_dm = {38, {57, 62, 65}};

enum Progression : uint8_t {
  main_loop,  // the loop of the drop
  cadence,    // the hook's progression
  drive,
  descent,
  build,
  breakdown,
  half_main,  // the loop at half speed, for the hook at half speed
  reharm,
  dark,
  lift,    // the climax: VI VII i
  finale,  // home to Am
  soft,    // the hook's line over VI iv III VII VI iv VII V: the breakdown's opening
};

// One chord per bar, eight bars per progression.
constexpr std::array<std::array<Chord, 8>, 12> progressions = {{
    {chord_am, chord_f, chord_c, chord_g, chord_am, chord_f, chord_c, chord_g},    // main_loop
    {chord_am, chord_f, chord_c, chord_g, chord_am, chord_f, chord_g, chord_e},    // cadence
    {chord_am, chord_am, chord_g, chord_g, chord_f, chord_f, chord_e, chord_e},    // drive
    {chord_am, chord_g, chord_f, chord_e, chord_am, chord_g, chord_f, chord_e},    // descent
    {chord_f, chord_f, chord_g, chord_g, chord_f, chord_f, chord_e, chord_e},      // build
    {chord_f, chord_g, chord_em, chord_am, chord_dm, chord_f, chord_g, chord_e},   // breakdown
    {chord_am, chord_am, chord_f, chord_f, chord_c, chord_c, chord_g, chord_g},    // half_main
    {chord_am, chord_em, chord_f, chord_c, chord_dm, chord_am, chord_e, chord_e},  // reharm
    {chord_am, chord_am, chord_dm, chord_dm, chord_f, chord_f, chord_e, chord_e},  // dark
    {chord_f, chord_g, chord_am, chord_am, chord_f, chord_g, chord_e, chord_e},    // lift
    {chord_am, chord_f, chord_c, chord_g, chord_f, chord_g, chord_am, chord_am},   // finale
    {chord_f, chord_dm, chord_c, chord_g, chord_f, chord_dm, chord_g, chord_e},    // soft
}};
constexpr const char* progression_names[] = {"main loop", "cadence",   "drive",     "descent",
                                             "build",     "breakdown", "half main", "reharm",
                                             "dark",      "lift",      "finale",    "soft"};

// The lead's forms of the hook (see the tables below).
enum Lead_form : uint8_t {
  no_lead,
  hook,        // as written
  pushed,      // the same line in a 3-3-3-3-4 rhythm
  gated,       // every note repeated on sixteenths
  answer,      // the answering phrases, an octave up
  half_speed,  // the first four bars at half speed, soft
  fragment,    // only the first bar of each half, for builds
  lifted,      // the hook doubled and harmonised, its last bar climbing to the high E
  soar,        // the hook's second phrase: long notes from the high E, doubled and harmonised
  pushed_doubled,
  climax,   // the peak's own phrase, doubled and harmonised
  ending,   // home to A
  exposed,  // the hook as written, alone over the pads in the breakdown
};
constexpr const char* lead_names[] = {"-",
                                      "hook",
                                      "hook pushed",
                                      "hook gated",
                                      "answer",
                                      "hook at half speed",
                                      "hook fragments",
                                      "hook lifted, doubled",
                                      "soaring phrase, doubled",
                                      "hook pushed, doubled",
                                      "climax, doubled",
                                      "ending",
                                      "hook exposed"};

// The counter-lines, played by a plucked lead where the main one rests, each written for its
// progression.
enum Counter_form : uint8_t {
  no_counter,
  falling,       // over the descent: the hook's rising arpeggio turned downwards
  sighing,       // over the reharmonised loop: long-short-long figures
  riff,          // over the drive: repeated notes in the hook's 3-3-2 cell
  floating,      // over the breakdown progression: long notes with echoes
  ostinato,      // over the dark progression: a falling triad in the 3-3-2 cell
  low_ostinato,  // the same an octave down, soft, under the greetings' bells
};
constexpr const char* counter_names[] = {
    "-", "falling line", "sighing line", "riff", "floating line", "ostinato", "ostinato, low"};

// What plays in a section. Parts are numbered styles, 0 = silent:
//   kick 1 four to the floor; backbeat 1 clap, 2 rim shot, 3 clap and snare, 4 snare alone, on
//   beats 2 and 4; hats 1 open off-beats, 2 swung sixteenths with open off-beats, 3 eighths with
//   open off-beats, 4 swung sixteenths only, 5 swung sixteenths with thirty-second pairs on the
//   last sixteenth of each beat and open off-beats, 6 the three sixteenths after each beat
//   (open on the off-beat), 7 sixteenths accented in the hook's 3-3-2 rhythm, open on the
//   second and fourth off-beats; shaker 1 swung sixteenths; ride 1 off-beat eighths and beats;
//   perc 1 hand drums, 2 hand drums and tambourine, 3 tambourine; bass 1 off-beat eighths, 2
//   rolling sixteenths after each kick, 3 held notes gliding between chords, 4 pedal sixteenths
//   on A, 5 galloping octaves; arp 1 sixteenths, 2 broken eighths, 3 soft eighths, 4 climbing
//   over two octaves in thirty-seconds, 5 soft quarters; stab 1 chords on 1, 2&, 3& and 4e of
//   each bar (the zoom kicks), 2 off-beat chords, 3 the climax's syncopated chords; fills: the
//   drums' move in the eighth bar of each phrase, 1 a sixteenth snare run on the last beat, 2 a
//   tom run, 3 the kick dropped on the last beat under a snare pickup, 4 a pickup kick and snare,
//   5 a snare roll over the last two beats (the exploding mesh has none: its bursts are its
//   fills).
struct Section {
  double from;  // patterns; a section lasts until the next row
  uint8_t kick, backbeat, hats, shaker, ride, perc, bass, arp, stab, fills;
  Lead_form lead;
  Counter_form counter;
  Progression chords;
  float pad;                     // pad level 0..1
  float bright_from, bright_to;  // filter opening 0..1 across the section
  float high_from, high_to;      // rising high pass of the beat, Hz (0: open)
  float room;                    // reverb size 0..1
  float level_db;                // gain of the beat bus: the sections' balance
  const char* picture;
};

// clang-format off
constexpr Section sections[] = {
    // from  kk bb ht sh rd pc bs ar st fl lead            counter       chords     pad    bright        high        room   level  picture
    {0.0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, no_lead,        no_counter,   descent,   0.8f,  0.15f, 0.35f, 0,    0,    1.0f,  -1.5f, "titles"},
    {1.0,    0, 0, 0, 0, 0, 0, 3, 0, 0, 0, no_lead,        no_counter,   descent,   0.8f,  0.35f, 0.5f,  0,    0,    1.0f,  -1.5f, "main title"},
    {2.0,    1, 3, 3, 0, 0, 0, 1, 0, 1, 1, no_lead,        no_counter,   main_loop, 0.6f,  0.75f, 0.9f,  0,    0,    0.25f, -0.5f, "the drop"},
    {4.0,    1, 1, 2, 1, 0, 0, 1, 1, 0, 1, hook,           no_counter,   cadence,   0.6f,  0.7f,  0.75f, 0,    0,    0.25f, -0.5f, "captions: the hook"},
    {6.0,    1, 1, 7, 1, 0, 0, 2, 1, 0, 2, pushed,         no_counter,   cadence,   0.6f,  0.75f, 0.8f,  0,    0,    0.25f, -0.5f, "captions"},
    {7.5,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, no_lead,        no_counter,   cadence,   0.7f,  0.4f,  0.1f,  0,    0,    0.6f,  0,     "fade to black"},
    {8.0,    1, 0, 0, 0, 0, 0, 4, 1, 0, 0, no_lead,        no_counter,   build,     0.6f,  0.3f,  0.8f,  30,   350,  0.4f,  0,     "cube shell: build"},
    {9.0,    0, 0, 0, 0, 0, 0, 0, 1, 0, 0, no_lead,        no_counter,   build,     0.6f,  0.8f,  1.0f,  350,  2200, 0.5f,  0,     "cube shell: build"},
    {9.875,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, no_lead,        no_counter,   build,     0.5f,  1.0f,  1.0f,  2200, 2200, 0.5f,  0,     "cube shell: build"},
    {10.0,   1, 1, 4, 1, 0, 0, 2, 1, 0, 0, no_lead,        riff,         drive,     0.6f,  0.6f,  0.75f, 0,    0,    0.25f, -1.0f, "frame tunnel"},
    {11.0,   1, 1, 3, 0, 0, 0, 1, 0, 0, 0, no_lead,        riff,         drive,     0.5f,  0.6f,  0.15f, 0,    0,    0.4f,  -1.0f, "frame tunnel: going dark"},
    {11.5,   0, 1, 0, 0, 0, 0, 0, 0, 0, 0, no_lead,        no_counter,   drive,     0.5f,  0.15f, 0.4f,  250,  1200, 0.6f,  0,     "lead-in"},
    {12.0,   1, 1, 6, 1, 0, 0, 2, 2, 0, 2, no_lead,        falling,      descent,   0.6f,  0.7f,  0.75f, 0,    0,    0.25f, -0.8f, "fog lattice"},
    {14.0,   1, 1, 3, 1, 0, 0, 5, 2, 2, 4, no_lead,        sighing,      reharm,    0.6f,  0.55f, 0.8f,  0,    0,    0.25f, -2.3f, "spiked mesh"},
    {16.0,   1, 1, 2, 1, 0, 0, 1, 1, 0, 0, gated,          no_counter,   cadence,   0.6f,  0.7f,  0.8f,  0,    0,    0.25f, 0.6f,  "icosahedron"},
    {18.0,   1, 1, 7, 1, 0, 0, 2, 1, 0, 0, no_lead,        riff,         drive,     0.6f,  0.5f,  0.85f, 0,    0,    0.25f, -1.2f, "depth warp"},
    {19.0,   1, 1, 4, 1, 0, 0, 2, 1, 0, 0, no_lead,        riff,         drive,     0.6f,  0.85f, 0.95f, 30,   1000, 0.35f, -1.5f, "depth warp: build"},
    {19.75,  0, 1, 4, 1, 0, 0, 0, 1, 0, 0, no_lead,        no_counter,   drive,     0.6f,  0.95f, 0.95f, 1000, 1000, 0.35f, -1.5f, "depth warp: build"},
    {20.0,   1, 3, 2, 1, 1, 0, 1, 2, 0, 0, answer,         no_counter,   cadence,   0.7f,  0.8f,  0.85f, 0,    0,    0.25f, 0.3f,  "exploding mesh"},
    {22.0,   0, 0, 0, 0, 0, 0, 3, 5, 0, 0, exposed,        no_counter,   soft,      0.7f,  0.3f,  0.45f, 0,    0,    1.0f,  0,     "greetings: the hook laid bare"},
    {24.0,   0, 0, 0, 0, 0, 0, 3, 5, 0, 0, no_lead,        floating,     breakdown, 0.7f,  0.35f, 0.45f, 0,    0,    1.0f,  0,     "greetings"},
    {26.0,   0, 0, 0, 0, 0, 0, 3, 3, 0, 0, half_speed,     no_counter,   half_main, 0.7f,  0.4f,  0.5f,  0,    0,    1.0f,  0,     "greetings"},
    {28.0,   0, 0, 0, 0, 0, 0, 3, 3, 0, 0, no_lead,        low_ostinato, dark,      0.7f,  0.45f, 0.55f, 0,    0,    1.0f,  0,     "greetings: the names"},
    {30.0,   0, 0, 0, 0, 0, 0, 2, 1, 0, 0, no_lead,        low_ostinato, dark,      0.75f, 0.5f,  0.75f, 0,    0,    0.9f,  -3.0f, "greetings: the names"},
    {32.0,   0, 0, 0, 0, 0, 0, 3, 1, 0, 0, fragment,       no_counter,   build,     1.0f,  0.3f,  0.8f,  0,    0,    0.7f,  0,     "crossfade: build"},
    {33.0,   1, 0, 0, 0, 0, 0, 4, 1, 0, 0, fragment,       no_counter,   build,     0.8f,  0.8f,  0.9f,  30,   600,  0.5f,  0,     "crossfade: build"},
    {33.5,   0, 0, 0, 0, 0, 0, 0, 1, 0, 0, fragment,       no_counter,   build,     0.8f,  0.9f,  1.0f,  600,  1500, 0.5f,  0,     "crossfade: build"},
    {33.875, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, no_lead,        no_counter,   build,     0.8f,  1.0f,  1.0f,  1500, 1500, 0.5f,  0,     "crossfade: build"},
    {34.0,   1, 3, 2, 1, 1, 1, 2, 1, 0, 1, lifted,         no_counter,   cadence,   0.7f,  0.85f, 0.9f,  0,    0,    0.25f, 1.5f,  "glow tumble: the payoff"},
    {36.0,   1, 4, 2, 1, 1, 1, 2, 1, 0, 2, soar,           no_counter,   drive,     0.7f,  0.85f, 0.9f,  0,    0,    0.3f,  1.5f,  "wobble backdrop"},
    {38.0,   1, 0, 1, 1, 0, 0, 3, 1, 0, 0, no_lead,        floating,     breakdown, 0.8f,  0.35f, 0.7f,  0,    0,    0.6f,  -1.0f, "tube"},
    {39.5,   1, 0, 1, 1, 0, 0, 3, 1, 0, 0, no_lead,        floating,     breakdown, 0.8f,  0.7f,  0.8f,  30,   900,  0.6f,  -1.6f, "tube: build"},
    {40.0,   1, 2, 6, 1, 0, 0, 2, 1, 2, 4, no_lead,        ostinato,     dark,      0.6f,  0.5f,  0.7f,  0,    0,    0.25f, -1.5f, "frame corridor"},
    {42.0,   1, 1, 4, 1, 0, 0, 2, 2, 1, 0, no_lead,        falling,      descent,   0.6f,  0.7f,  0.8f,  0,    0,    0.25f, -0.5f, "needle swarm"},
    {43.5,   0, 1, 0, 0, 0, 0, 0, 0, 0, 0, no_lead,        no_counter,   descent,   0.5f,  0.4f,  0.8f,  250,  1200, 0.6f,  0,     "lead-in"},
    {44.0,   1, 3, 2, 1, 1, 2, 1, 1, 0, 1, answer,         no_counter,   cadence,   0.6f,  0.8f,  0.85f, 0,    0,    0.25f, 0.5f,  "jelly blob"},
    {46.0,   1, 3, 7, 1, 1, 2, 2, 1, 0, 5, pushed_doubled, no_counter,   cadence,   0.6f,  0.8f,  0.9f,  0,    0,    0.25f, 0.3f,  "jelly blob"},
    {48.0,   1, 1, 6, 1, 0, 3, 5, 2, 1, 2, no_lead,        riff,         drive,     0.6f,  0.7f,  0.85f, 0,    0,    0.25f, -0.5f, "cube swarm"},
    {49.5,   1, 1, 4, 1, 0, 3, 5, 2, 1, 0, no_lead,        riff,         drive,     0.6f,  0.85f, 0.95f, 30,   300,  0.3f,  -0.5f, "cube swarm: build"},
    {50.0,   1, 3, 5, 1, 1, 2, 2, 4, 3, 0, climax,         no_counter,   lift,      1.0f,  0.9f,  1.0f,  0,    0,    0.25f, 3.0f,  "zoom glow: the climax"},
    {52.0,   0, 0, 0, 0, 0, 0, 3, 3, 0, 0, ending,         no_counter,   finale,    0.6f,  0.5f,  0.3f,  0,    0,    1.0f,  -1.0f, "finale"},
    {52.875, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, ending,         no_counter,   finale,    0.6f,  0.3f,  0.2f,  0,    0,    1.0f,  -1.0f, "finale: the wave"},
    {56.0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, no_lead,        no_counter,   finale,    0.0f,  0.0f,  0.0f,  0,    0,    1.0f,  0,     "end"},
};
// clang-format on
constexpr int section_count = static_cast<int>(std::size(sections)) - 1;

int section_at(double pattern) {
  int s = 0;
  while (s + 1 < section_count && sections[s + 1].from <= pattern) ++s;
  return s;
}

// A phrase note: step within the 8-bar phrase (128 steps), length in steps, MIDI pitch.
struct Phrase_note {
  int step, length, pitch;
};

// The hook over Am F C G | Am F G E, in the 3-3-2 rhythm; the G sharp of the last bar leads
// back to A.
constexpr Phrase_note hook_notes[] = {
    {0, 3, 69},   {3, 3, 72},   {6, 2, 76},   {8, 3, 81},   {11, 3, 79},  {14, 2, 76},  // Am
    {16, 3, 77},  {19, 3, 76},  {22, 2, 72},  {24, 6, 69},  {30, 2, 72},                // F
    {32, 3, 76},  {35, 3, 74},  {38, 2, 72},  {40, 6, 79},  {46, 2, 76},                // C
    {48, 3, 74},  {51, 3, 71},  {54, 2, 67},  {56, 4, 74},  {60, 4, 71},                // G
    {64, 3, 69},  {67, 3, 72},  {70, 2, 76},  {72, 3, 81},  {75, 3, 79},  {78, 2, 76},  // Am
    {80, 3, 77},  {83, 3, 81},  {86, 2, 84},  {88, 6, 81},  {94, 2, 77},                // F
    {96, 3, 79},  {99, 3, 77},  {102, 2, 74}, {104, 6, 71}, {110, 2, 74},               // G
    {112, 3, 76}, {115, 3, 74}, {118, 2, 71}, {120, 8, 68},                             // E
};

// The hook once more after the breakdown, its last bar climbing through the E major chord to
// the high E that the soaring phrase starts from.
constexpr Phrase_note lifted_notes[] = {
    {0, 3, 69},   {3, 3, 72},   {6, 2, 76},   {8, 3, 81},   {11, 3, 79},  {14, 2, 76},  // Am
    {16, 3, 77},  {19, 3, 76},  {22, 2, 72},  {24, 6, 69},  {30, 2, 72},                // F
    {32, 3, 76},  {35, 3, 74},  {38, 2, 72},  {40, 6, 79},  {46, 2, 76},                // C
    {48, 3, 74},  {51, 3, 71},  {54, 2, 67},  {56, 4, 74},  {60, 4, 71},                // G
    {64, 3, 69},  {67, 3, 72},  {70, 2, 76},  {72, 3, 81},  {75, 3, 79},  {78, 2, 76},  // Am
    {80, 3, 77},  {83, 3, 81},  {86, 2, 84},  {88, 6, 81},  {94, 2, 77},                // F
    {96, 3, 79},  {99, 3, 77},  {102, 2, 74}, {104, 6, 71}, {110, 2, 74},               // G
    {112, 3, 76}, {115, 3, 80}, {118, 2, 83}, {120, 8, 88},                             // E
};

// The same line pushed: groups of three sixteenths across the bar, a longer note at its end.
constexpr Phrase_note pushed_notes[] = {
    {0, 3, 69},   {3, 3, 72},   {6, 3, 76},   {9, 3, 81},   {12, 2, 79},  {14, 2, 76},  // Am
    {16, 3, 77},  {19, 3, 76},  {22, 3, 72},  {25, 3, 69},  {28, 4, 72},                // F
    {32, 3, 76},  {35, 3, 74},  {38, 3, 72},  {41, 3, 79},  {44, 4, 76},                // C
    {48, 3, 74},  {51, 3, 71},  {54, 3, 67},  {57, 3, 74},  {60, 4, 71},                // G
    {64, 3, 69},  {67, 3, 72},  {70, 3, 76},  {73, 3, 81},  {76, 2, 79},  {78, 2, 76},  // Am
    {80, 3, 77},  {83, 3, 81},  {86, 3, 84},  {89, 3, 81},  {92, 4, 77},                // F
    {96, 3, 79},  {99, 3, 77},  {102, 3, 74}, {105, 3, 71}, {108, 4, 74},               // G
    {112, 3, 76}, {115, 3, 74}, {118, 3, 71}, {121, 3, 68}, {124, 4, 71},               // E
};

// The answer, an octave above the hook's range, over the same chords.
constexpr Phrase_note answer_notes[] = {
    {0, 2, 84},   {2, 2, 83},   {4, 4, 81},   {8, 4, 76},   {12, 2, 81}, {14, 2, 83},  // Am
    {16, 6, 84},  {22, 2, 81},  {24, 4, 77},  {28, 4, 81},                             // F
    {32, 4, 79},  {36, 4, 76},  {40, 2, 79},  {42, 2, 81},  {44, 4, 79},               // C
    {48, 4, 74},  {52, 4, 79},  {56, 6, 83},  {62, 2, 81},                             // G
    {64, 3, 81},  {67, 3, 76},  {70, 2, 81},  {72, 4, 84},  {76, 4, 83},               // Am
    {80, 3, 81},  {83, 3, 77},  {86, 2, 81},  {88, 8, 84},                             // F
    {96, 4, 86},  {100, 2, 84}, {102, 2, 83}, {104, 8, 79},                            // G
    {112, 4, 83}, {116, 2, 86}, {118, 2, 83}, {120, 8, 80},                            // E
};

// The soaring phrase over Am Am G G F F E E: long notes falling from the high E, each bar
// answered by a turn, climbing back to the high E at the end; it breathes for a sixteenth
// before every second bar, where the picture cuts.
constexpr Phrase_note soar_notes[] = {
    {0, 6, 88},   {6, 2, 86},   {8, 4, 84},   {12, 2, 83},  {14, 2, 84},  // Am
    {16, 8, 81},  {24, 4, 76},  {28, 3, 81},                              // Am
    {32, 6, 86},  {38, 2, 84},  {40, 4, 83},  {44, 2, 81},  {46, 2, 83},  // G
    {48, 8, 79},  {56, 4, 74},  {60, 3, 79},                              // G
    {64, 6, 84},  {70, 2, 83},  {72, 4, 81},  {76, 2, 79},  {78, 2, 81},  // F
    {80, 8, 77},  {88, 4, 84},  {92, 3, 81},                              // F
    {96, 6, 83},  {102, 2, 81}, {104, 4, 80}, {108, 4, 83},               // E
    {112, 8, 88}, {120, 4, 86}, {124, 4, 83},                             // E
};

// The climax over F G Am Am | F G E E: the hook's 3-3-2 cell climbing to the high E.
constexpr Phrase_note climax_notes[] = {
    {0, 3, 81},   {3, 3, 84},   {6, 2, 81},   {8, 4, 77},   {12, 4, 81},   // F
    {16, 3, 83},  {19, 3, 86},  {22, 2, 83},  {24, 4, 79},  {28, 4, 83},   // G
    {32, 3, 84},  {35, 3, 88},  {38, 2, 84},  {40, 8, 81},                 // Am
    {48, 6, 88},  {54, 2, 86},  {56, 4, 84},  {60, 4, 83},                 // Am
    {64, 3, 81},  {67, 3, 84},  {70, 2, 81},  {72, 4, 77},  {76, 4, 81},   // F
    {80, 3, 83},  {83, 3, 86},  {86, 2, 83},  {88, 4, 86},  {92, 4, 79},   // G
    {96, 3, 80},  {99, 3, 83},  {102, 2, 88}, {104, 4, 86}, {108, 4, 83},  // E
    {112, 6, 83}, {118, 2, 80}, {120, 4, 76}, {124, 4, 80},                // E
};

// The finale over Am F C G | F G Am Am, ending on a long A held into the fade.
constexpr Phrase_note ending_notes[] = {
    {0, 6, 76},    {6, 2, 72},   {8, 8, 69},    // Am
    {16, 6, 72},   {22, 2, 69},  {24, 8, 72},   // F
    {32, 6, 76},   {38, 2, 74},  {40, 8, 72},   // C
    {48, 6, 74},   {54, 2, 71},  {56, 8, 67},   // G
    {64, 6, 69},   {70, 2, 72},  {72, 8, 77},   // F
    {80, 6, 79},   {86, 2, 77},  {88, 8, 74},   // G
    {96, 6, 76},   {102, 2, 74}, {104, 8, 72},  // Am
    {112, 28, 69},                              // Am, held through the fade
};

// Counter-lines. Over the descent (Am G F E Am G F E): the hook's rising arpeggio turned
// downwards, each bar answered by a rising pair.
constexpr Phrase_note falling_notes[] = {
    {0, 3, 81},   {3, 3, 79},   {6, 2, 76},   {8, 4, 72},   {12, 4, 76},                 // Am
    {16, 3, 74},  {19, 3, 71},  {22, 2, 67},  {24, 4, 74},  {28, 4, 79},                 // G
    {32, 3, 77},  {35, 3, 76},  {38, 2, 72},  {40, 6, 69},  {46, 2, 72},                 // F
    {48, 3, 71},  {51, 3, 68},  {54, 2, 64},  {56, 4, 71},  {60, 4, 76},                 // E
    {64, 3, 81},  {67, 3, 79},  {70, 2, 76},  {72, 4, 84},  {76, 2, 83},  {78, 2, 81},   // Am
    {80, 3, 79},  {83, 3, 74},  {86, 2, 71},  {88, 4, 74},  {92, 4, 79},                 // G
    {96, 3, 81},  {99, 3, 77},  {102, 2, 72}, {104, 4, 76}, {108, 2, 77}, {110, 2, 76},  // F
    {112, 3, 76}, {115, 3, 71}, {118, 2, 68}, {120, 8, 71},                              // E
};

// Over the reharmonised loop (Am Em F C Dm Am E E): a sighing figure, long-short-long-long.
constexpr Phrase_note sighing_notes[] = {
    {0, 6, 84},   {6, 2, 83},   {8, 4, 81},   {12, 4, 76},   // Am
    {16, 6, 79},  {22, 2, 76},  {24, 4, 71},  {28, 4, 76},   // Em
    {32, 6, 81},  {38, 2, 79},  {40, 4, 77},  {44, 4, 72},   // F
    {48, 6, 76},  {54, 2, 74},  {56, 4, 72},  {60, 4, 79},   // C
    {64, 6, 77},  {70, 2, 76},  {72, 4, 74},  {76, 4, 81},   // Dm
    {80, 6, 84},  {86, 2, 83},  {88, 4, 81},  {92, 4, 76},   // Am
    {96, 6, 83},  {102, 2, 81}, {104, 4, 80}, {108, 4, 76},  // E
    {112, 6, 83}, {118, 2, 81}, {120, 8, 80},                // E
};

// Over the drive (Am Am G G F F E E): repeated notes in the 3-3-2 cell, a riff to move to.
constexpr Phrase_note riff_notes[] = {
    {0, 2, 81},   {3, 2, 81},   {6, 2, 79},   {8, 3, 76},   {11, 3, 72},  {14, 2, 76},   // Am
    {16, 2, 81},  {19, 2, 81},  {22, 2, 83},  {24, 4, 84},  {28, 2, 83},  {30, 2, 81},   // Am
    {32, 2, 79},  {35, 2, 79},  {38, 2, 74},  {40, 3, 71},  {43, 3, 74},  {46, 2, 79},   // G
    {48, 2, 83},  {51, 2, 81},  {54, 2, 79},  {56, 8, 74},                               // G
    {64, 2, 77},  {67, 2, 77},  {70, 2, 76},  {72, 3, 72},  {75, 3, 69},  {78, 2, 72},   // F
    {80, 2, 77},  {83, 2, 79},  {86, 2, 81},  {88, 4, 84},  {92, 4, 81},                 // F
    {96, 2, 80},  {99, 2, 76},  {102, 2, 71}, {104, 3, 76}, {107, 3, 80}, {110, 2, 83},  // E
    {112, 3, 83}, {115, 3, 80}, {118, 2, 76}, {120, 8, 71},                              // E
};

// Over the breakdown progression (F G Em Am Dm F G E): long notes left to echo.
constexpr Phrase_note floating_notes[] = {
    {0, 8, 84},   {8, 8, 81},                  // F
    {16, 8, 83},  {24, 8, 86},                 // G
    {32, 6, 83},  {38, 2, 79},  {40, 8, 76},   // Em
    {48, 8, 81},  {56, 4, 84},  {60, 4, 88},   // Am
    {64, 8, 86},  {72, 8, 81},                 // Dm
    {80, 6, 84},  {86, 2, 81},  {88, 8, 77},   // F
    {96, 8, 79},  {104, 4, 83}, {108, 4, 86},  // G
    {112, 8, 83}, {120, 8, 80},                // E
};

// Over the dark progression (Am Am Dm Dm F F E E): a falling triad in the 3-3-2 cell.
constexpr Phrase_note ostinato_notes[] = {
    {0, 3, 76},   {3, 3, 72},   {6, 2, 69},   {8, 3, 76},   {11, 3, 72},  {14, 2, 69},   // Am
    {16, 3, 76},  {19, 3, 72},  {22, 2, 69},  {24, 4, 71},  {28, 4, 72},                 // Am
    {32, 3, 77},  {35, 3, 74},  {38, 2, 69},  {40, 3, 77},  {43, 3, 74},  {46, 2, 69},   // Dm
    {48, 3, 77},  {51, 3, 74},  {54, 2, 69},  {56, 4, 72},  {60, 4, 74},                 // Dm
    {64, 3, 81},  {67, 3, 77},  {70, 2, 72},  {72, 3, 81},  {75, 3, 77},  {78, 2, 72},   // F
    {80, 3, 81},  {83, 3, 77},  {86, 2, 72},  {88, 4, 79},  {92, 4, 81},                 // F
    {96, 3, 80},  {99, 3, 76},  {102, 2, 71}, {104, 3, 80}, {107, 3, 76}, {110, 2, 71},  // E
    {112, 3, 83}, {115, 3, 80}, {118, 2, 76}, {120, 4, 74}, {124, 4, 76},                // E
};

// Arpeggio shapes: index into the chord's tones one octave up (3 = root two octaves up).
constexpr int arp_sixteenths[16] = {0, 1, 2, 3, 1, 2, 3, 2, 0, 1, 2, 3, 2, 3, 1, 2};
constexpr int arp_broken_steps[8] = {0, 2, 3, 6, 8, 10, 11, 14};
constexpr int arp_broken_tones[8] = {0, 2, 1, 3, 0, 2, 1, 2};
constexpr int arp_soft_tones[8] = {0, 1, 2, 1, 3, 2, 1, 2};
// Climbing: chord tone index and octave over two octaves and back.
constexpr int arp_climb_tones[16] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 1, 0, 2, 1, 0, 2, 1};
constexpr int arp_climb_octaves[16] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0};

// Hats, shaker and ride: velocity by sixteenth within the beat; the odd sixteenths of hats and
// shaker are played late (swing), in steps.
constexpr float hat_accents[4] = {0.7f, 0.38f, 1.0f, 0.5f};
constexpr float hook_accents[16] = {1.0f, 0.4f, 0.5f, 0.9f, 0.4f, 0.5f, 0.9f, 0.45f,
                                    1.0f, 0.4f, 0.5f, 0.9f, 0.4f, 0.5f, 0.9f, 0.45f};
constexpr float shaker_accents[4] = {0.45f, 0.8f, 0.55f, 0.95f};
constexpr double hat_swing = 0.1, shaker_swing = 0.16;

// Hand drums over two bars: step, pitch (MIDI), velocity, open tone (1) or slap (0).
struct Hand_hit {
  int step;
  float pitch, velocity, tone;
};
constexpr Hand_hit hand_drums[2][7] = {
    {{2, 64, 0.7f, 1},
     {3, 64, 0.35f, 0},
     {6, 57, 0.8f, 1},
     {10, 64, 0.7f, 1},
     {11, 64, 0.35f, 0},
     {14, 57, 0.75f, 1},
     {15, 69, 0.3f, 0}},
    {{2, 64, 0.7f, 1},
     {6, 57, 0.8f, 1},
     {7, 57, 0.4f, 0},
     {10, 64, 0.7f, 1},
     {13, 69, 0.5f, 0},
     {14, 57, 0.75f, 1},
     {15, 64, 0.4f, 0}},
};

// The moment a title band turns sharp: an echoing band at the centre of its echo, a still band
// as it appears (row of the opening scene's band table).
constexpr double title_moment(int row) {
  return title_bands[row].motion == BandMotion::echo ? title_bands[row].centre
                                                     : title_bands[row].from;
}
// The greetings scene starts at pattern 22; greeting k appears at the start of its window.
constexpr double greeting_moment(int k) {
  return 22.0 + greeting_windows[k].start;
}

// One-off events placed by pattern time.
enum Cue_kind : uint8_t { cue_crash, cue_boom, cue_riser, cue_roll, cue_fill, cue_burst, cue_bell };
struct Cue {
  double at;  // patterns
  Cue_kind kind;
  double length;  // patterns (risers, rolls, fills)
  float level;    // velocity; for bells the pitch the line aims at
};

constexpr Cue cues[] = {
    // Titles: impacts on the first sample and the main title, bells on the sharp title bands.
    {0.0, cue_boom, 0, 0.7f},
    {0.0, cue_bell, 0, 69},
    {title_moment(0), cue_bell, 0, 76},
    {title_moment(1), cue_bell, 0, 72},
    {title_moment(2), cue_bell, 0, 79},
    {title_moment(3), cue_bell, 0, 74},
    {1.0, cue_boom, 0, 1.0f},
    {1.25, cue_crash, 0, 0.4f},
    {1.5, cue_riser, 0.5, 0.8f},
    {title_moment(7), cue_bell, 0, 79},
    {title_moment(8), cue_bell, 0, 84},
    {2.0, cue_boom, 0, 1.0f},
    {2.0, cue_crash, 0, 1.0f},
    {3.25, cue_crash, 0, 0.5f},
    {7.5, cue_riser, 0.5, 0.6f},
    // Cube shell: the roll follows the flashes (beats, then eighths, then sixteenths).
    {8.0, cue_crash, 0, 0.6f},
    {8.0, cue_riser, 2.0, 1.0f},
    {8.0, cue_roll, 2.0, 1.0f},
    {10.0, cue_crash, 0, 1.0f},
    {10.0, cue_boom, 0, 0.8f},
    {11.5, cue_riser, 0.5, 0.9f},
    {12.0, cue_crash, 0, 1.0f},
    {12.0, cue_boom, 0, 1.0f},
    {14.0, cue_crash, 0, 0.8f},
    {16.0, cue_crash, 0, 0.8f},
    {17.75, cue_fill, 0.25, 0.9f},
    {18.0, cue_crash, 0, 0.8f},
    {19.0, cue_riser, 1.0, 0.9f},
    {19.875, cue_fill, 0.125, 1.0f},
    // Exploding mesh: white flash, then a burst on beat 4 of every bar.
    {20.0, cue_crash, 0, 1.0f},
    {20.0, cue_boom, 0, 1.0f},
    {20.1875, cue_burst, 0, 0.8f},
    {20.4375, cue_burst, 0, 0.8f},
    {20.6875, cue_burst, 0, 0.8f},
    {20.9375, cue_burst, 0, 0.8f},
    {21.1875, cue_burst, 0, 0.8f},
    {21.4375, cue_burst, 0, 0.8f},
    {21.6875, cue_burst, 0, 0.9f},
    // Greetings: a bell as each name appears, the line climbing and falling over the chords.
    {22.0, cue_boom, 0, 0.6f},
    {greeting_moment(0), cue_bell, 0, 76},
    {greeting_moment(1), cue_bell, 0, 79},
    {greeting_moment(2), cue_bell, 0, 81},
    {greeting_moment(3), cue_bell, 0, 84},
    {greeting_moment(4), cue_bell, 0, 81},
    {greeting_moment(5), cue_bell, 0, 79},
    {greeting_moment(6), cue_bell, 0, 76},
    {greeting_moment(7), cue_bell, 0, 79},
    {greeting_moment(8), cue_bell, 0, 81},
    {greeting_moment(9), cue_bell, 0, 84},
    {greeting_moment(10), cue_bell, 0, 88},
    {32.0, cue_riser, 2.0, 1.0f},
    {32.0, cue_roll, 2.0, 0.8f},
    {34.0, cue_crash, 0, 1.0f},
    {34.0, cue_boom, 0, 1.0f},
    // Wobble backdrop: a crash on every cut.
    {36.0, cue_crash, 0, 1.0f},
    {36.5, cue_crash, 0, 1.0f},
    {37.0, cue_crash, 0, 1.0f},
    {37.5, cue_crash, 0, 1.0f},
    {38.5, cue_crash, 0, 0.7f},
    {39.0, cue_crash, 0, 0.7f},
    {39.5, cue_crash, 0, 0.7f},
    {39.5, cue_riser, 0.5, 0.9f},
    {39.875, cue_fill, 0.125, 0.8f},
    {40.0, cue_crash, 0, 0.9f},
    {42.0, cue_crash, 0, 0.9f},
    {43.5, cue_riser, 0.5, 0.9f},
    {43.75, cue_fill, 0.25, 0.9f},
    {44.0, cue_crash, 0, 1.0f},
    {44.0, cue_boom, 0, 0.9f},
    {46.0, cue_crash, 0, 0.8f},
    {48.0, cue_crash, 0, 1.0f},
    {49.5, cue_riser, 0.5, 0.7f},
    {49.875, cue_fill, 0.125, 0.9f},
    {50.0, cue_crash, 0, 1.0f},
    {50.0, cue_boom, 0, 0.8f},
    {51.0, cue_riser, 1.0, 0.6f},
    {51.75, cue_fill, 0.25, 1.0f},
    // Finale: a soft landing; the wave's sweeps are followed by the ratchet and the sweep tone,
    // and the last hit, as the picture starts to fade, rings into the fade.
    {52.0, cue_crash, 0, 0.6f},
    {52.0, cue_boom, 0, 0.6f},
    {54.0, cue_crash, 0, 0.9f},
    {54.0, cue_boom, 0, 1.0f},
};

// Where the finale's wave starts (demo_time patterns) and its k-th jump back to the centre: the
// wave radius 3 ((t - 0.33) 1.33)^6 mod 1 of the scene's time t wraps whenever the sixth power
// passes a whole number.
constexpr double finale_start = 52.0;
double wave_wrap(int k) {
  return finale_start + 0.33 + std::pow(static_cast<double>(k), 1.0 / 6.0) / 1.33;
}

// A cheap repeatable hash of a step number, 0..1, for small velocity variations.
float wobble(int64_t step) {
  uint32_t h = static_cast<uint32_t>(step) * 2246822519u + 374761393u;
  h = (h ^ (h >> 15)) * 2654435761u;
  return static_cast<float>((h ^ (h >> 13)) & 0xFFFF) / 65535.0f;
}

const Chord& chord_of_step(double step) {
  const double pattern = step / steps_per_pattern;
  const Section& sec = sections[section_at(pattern)];
  return progressions[sec.chords][static_cast<int64_t>(step / 16) % 8];
}

bool is_chord_tone(const Chord& chord, int pitch) {
  const int pc = pitch % 12;
  if (pc == chord.root % 12) return true;
  for (int t : chord.tones) {
    if (t % 12 == pc) return true;
  }
  return false;
}

// The chord tone nearest to `target` (ties go up).
int nearest_chord_tone(const Chord& chord, int target) {
  for (int d = 0; d < 12; ++d) {
    if (is_chord_tone(chord, target + d)) return target + d;
    if (is_chord_tone(chord, target - d)) return target - d;
  }
  return target;
}

// The highest chord tone at least three semitones below `pitch`: the harmony line.
int harmony_below(const Chord& chord, int pitch) {
  for (int p = pitch - 3; p > pitch - 15; --p) {
    if (is_chord_tone(chord, p)) return p;
  }
  return pitch - 12;
}

// Steps from this one to the next crash (a cut or a picture event), or a large number: the hats,
// ride and shaker leave the crash its step and breathe out before it.
double steps_to_crash(int64_t step) {
  double nearest = 1e9;
  for (const Cue& c : cues) {
    const double d = c.at * steps_per_pattern - static_cast<double>(step);
    if (c.kind == cue_crash && d > -0.5) nearest = std::min(nearest, d);
  }
  return nearest;
}

// A topline (lead or counter-line) sounds in the bar that holds this pattern time.
bool topline_at(double pattern) {
  const Section& sec = sections[section_at(pattern)];
  return sec.lead != no_lead || sec.counter != no_counter;
}

struct Composer {
  Score score;
  double end_step;
  Note scratch{};

  // Returns the note for further settings; a note past the end goes to a scratch note instead.
  Note& add(Instrument instrument, double step, double length, float pitch, float velocity,
            float tone = 0.0f) {
    if (step >= end_step || step >= fade_end_pattern * steps_per_pattern) return scratch = {};
    score[instrument].push_back({step, length, pitch, velocity, tone});
    return score[instrument].back();
  }

  // Held notes (pads, held bass) continue across bars while the pitch stays the same.
  bool extend(Instrument instrument, double step, double length, float pitch, float velocity) {
    for (auto it = score[instrument].rbegin(); it != score[instrument].rend(); ++it) {
      if (it->step + it->length < step - 0.5) break;
      if (it->pitch == pitch && std::fabs(it->step + it->length - step) < 0.5 &&
          it->velocity == velocity) {
        it->length += length;
        return true;
      }
    }
    return false;
  }

  void bar_parts(int64_t bar_step, const Section& sec, const Chord& chord) {
    if (sec.pad > 0) {
      // The pads double the root an octave above the bass only where no bass plays.
      for (int tone : {chord.root + 12, chord.tones[0], chord.tones[1], chord.tones[2]}) {
        if (tone == chord.root + 12 && sec.bass) continue;
        const float p = static_cast<float>(tone);
        if (!extend(pad, static_cast<double>(bar_step), 16, p, sec.pad)) {
          add(pad, static_cast<double>(bar_step), 16, p, sec.pad);
        }
      }
    }
    if (sec.bass == 3) {
      // Held bass: a new chord glides in from the last one over the bar line.
      const float root = static_cast<float>(chord.root);
      const float velocity = sec.kick ? 0.5f : 0.4f;
      if (!extend(bass, static_cast<double>(bar_step), 16, root, velocity)) {
        std::vector<Note>& notes = score[bass];
        float from = 0;
        if (!notes.empty() && std::fabs(notes.back().step + notes.back().length -
                                        static_cast<double>(bar_step)) < 0.5) {
          notes.back().legato_out = true;
          from = notes.back().pitch;
        }
        add(bass, static_cast<double>(bar_step), 16, root, velocity).slide_from = from;
      }
    }
  }

  // The drums of one step. Bars run in phrases of eight (two patterns): the groove alternates
  // between two bars (the second with a hat flourish in its second beat), the closed hats open a
  // little more in each bar of the second half, the fourth bar lifts with open hats and a pickup
  // kick, and the eighth bar ends with the section's fill. Before a crash the hats, ride and
  // shaker hold their breath for a beat (the ride for two).
  void drum_step(int64_t step, const Section& sec) {
    const int s = static_cast<int>(step % 16);
    const int phrase_bar = static_cast<int>((step / 16) % 8);
    const double st = static_cast<double>(step);
    const double pattern = st / steps_per_pattern;
    const double swing = s % 2 == 1 ? 1.0 : 0.0;
    const bool fourth = phrase_bar == 3, eighth = phrase_bar == 7;
    const bool second_bar = phrase_bar % 2 == 1 && !eighth;
    const int fill = eighth ? sec.fills : 0;
    const bool filling = fill != 0 && s >= (fill == 5 ? 8 : 12);
    const double to_crash = steps_to_crash(step);
    const bool hats_rest = to_crash < 4.5;
    const bool ride_rests = to_crash < 8.5;
    // The closed hats' opening (0 tight .. 1 half open) rises through the phrase's second half.
    const float openness =
        phrase_bar < 4 ? 0.1f : 0.25f + 0.15f * static_cast<float>(phrase_bar - 4);

    if (sec.kick == 1) {
      // Before the drop after the breakdown a fill may take the last beat's kick away.
      const bool dropped = fill == 3 && s == 12 && pattern < 34.0;
      if (s % 4 == 0 && !dropped) add(kick, st, 1, 0, 1.0f);
      // The pickups: a soft kick into the fifth bar, a stronger one into the next phrase (not
      // under a held bass, which would swallow them).
      if (sec.bass != 3 && fourth && s == 15) add(kick, st, 1, 0, 0.6f);
      if (fill == 4 && s == 14) add(kick, st, 1, 0, 0.85f);
    }
    if (sec.backbeat && (s == 4 || s == 12)) {
      const float v = 0.9f + 0.1f * wobble(step);
      // Layered over a snare, the clap steps back a little.
      if (sec.backbeat == 1 || sec.backbeat == 3)
        add(clap, st, 1, 0, sec.backbeat == 3 ? 0.85f * v : v);
      if (sec.backbeat == 2) add(rim, st, 1, 0, v);
      if (sec.backbeat == 3) add(snare, st, 1, 0, 0.55f * v, 0.3f);
      if (sec.backbeat == 4) add(snare, st, 1, 0, 0.85f * v, 0.5f);
    }
    // The fills.
    const float rise = static_cast<float>(s - 8) / 8.0f;  // 0 at the third beat, 1 at the end
    switch (filling ? fill : 0) {
      case 1:
        add(snare, st, 1, 0, 0.45f + 0.4f * rise, 0.2f);
        break;
      case 2:
        // Toms falling over the last beat's first three sixteenths, a snare to land on.
        if (s < 15) {
          add(tom, st, 0.5,
              static_cast<float>(s == 12   ? 62
                                 : s == 13 ? 59
                                           : 55),
              0.6f + 0.15f * rise);
        } else {
          add(snare, st, 1, 0, 0.8f, 0.4f);
        }
        break;
      case 3:
        if (s > 12) add(snare, st, 1, 0, 0.5f + 0.4f * rise, 0.3f);
        break;
      case 4:
        if (s == 15) add(snare, st, 1, 0, 0.6f, 0.2f);
        break;
      case 5:
        if (s % 2 == 0 || s > 12) add(snare, st, 1, 0, 0.35f + 0.5f * rise, 0.1f);
        break;
      default:
        break;
    }

    // Hats: the crash's step is left to the crash; the fill's last beat thins them out.
    const bool lift = fourth && (s == 14 || s == 15);
    const float accent = hat_accents[s % 4] * (0.9f + 0.1f * wobble(step));
    auto closed = [&](double at, float velocity) {
      if (filling) return;
      add(hat, at, 1, 0, velocity, openness);
    };
    auto open = [&](float velocity) { add(open_hat, st, 1, 0, velocity); };
    if (!hats_rest && sec.hats) {
      if (lift) {
        open(0.6f);
      } else if (phrase_bar == 0 && s == 0) {
        open(0.5f);  // the phrase lands with an open hat on its first beat
      } else {
        switch (sec.hats) {
          case 1:
            if (s % 4 == 2) open(0.6f);
            if (second_bar && s == 15) closed(st, 0.5f);
            break;
          case 2:
            if (s % 4 == 2 || (phrase_bar % 4 == 3 && s == 15)) {
              open(0.65f);
            } else if (second_bar && s == 7) {
              add(hat, st, 0.5, 0, 0.5f, openness);
              add(hat, st + 0.5, 0.5, 0, 0.7f, openness);
            } else {
              closed(st + hat_swing * swing, accent);
            }
            break;
          case 3:
            if (s % 4 == 2) {
              open(0.55f);
            } else if (s % 2 == 0 || (second_bar && s == 7)) {
              closed(st, (s % 2 ? 0.5f : 0.8f) * (0.9f + 0.1f * wobble(step)));
            }
            break;
          case 4:
            if (second_bar && s == 11) {
              add(hat, st, 0.5, 0, 0.45f, openness);
              add(hat, st + 0.5, 0.5, 0, 0.6f, openness);
            } else {
              closed(st + hat_swing * swing, accent);
            }
            break;
          case 5:
            if (s % 4 == 2) {
              open(0.65f);
            } else if (s % 4 == 3 && !filling) {
              add(hat, st, 0.5, 0, 0.45f, openness);
              add(hat, st + 0.5, 0.5, 0, 0.6f, openness);
            } else {
              closed(st + hat_swing * swing, accent);
            }
            break;
          case 6:
            if (s % 4 == 2) {
              open(0.6f);
            } else if (s % 4 != 0 || (second_bar && s == 12)) {
              closed(st + hat_swing * swing, 0.75f * (0.9f + 0.1f * wobble(step)));
            }
            break;
          case 7:
            if (s == 6 || s == 14 || (second_bar && s == 11)) {
              open(0.6f);
            } else {
              closed(st + hat_swing * swing, 0.9f * hook_accents[s] * (0.9f + 0.1f * wobble(step)));
            }
            break;
          default:
            break;
        }
      }
    }
    if (sec.shaker && !hats_rest) {
      add(shaker, st + shaker_swing * swing, 1, 0,
          shaker_accents[s % 4] * (0.85f + 0.15f * wobble(step + 7)));
    }
    if (sec.ride && s % 2 == 0 && !ride_rests) {
      // The bell of the ride marks the end of each half phrase.
      const bool bell_hit = (fourth || eighth) && s == 14;
      add(ride, st, 1, 0, s % 4 == 2 ? 0.8f : 0.45f, bell_hit ? 1.0f : 0.0f);
    }
    // Hand drums in a two-bar pattern; a run of open tones ends each phrase.
    if (sec.perc == 1 || sec.perc == 2) {
      if (eighth && s >= 12) {
        // A run of slaps into the next phrase (open tones would ring over its first beat).
        add(conga, st, 1, static_cast<float>(s < 14 ? 69 : 64), 0.55f + 0.1f * (s - 12), 0.0f);
      } else {
        for (const Hand_hit& h : hand_drums[phrase_bar % 2]) {
          if (h.step == s)
            add(conga, st, 1, h.pitch, h.velocity * (0.9f + 0.1f * wobble(step + 3)), h.tone);
        }
      }
    }
    // Tambourine: shaken sixteenths with a hit on the backbeat, a roll into each phrase.
    if (sec.perc >= 2) {
      if (eighth && s >= 12) {
        add(tambourine, st, 0.5, 0, 0.4f + 0.1f * (s - 12), 0.0f);
        add(tambourine, st + 0.5, 0.5, 0, 0.45f + 0.1f * (s - 12), 0.0f);
      } else if (s == 4 || s == 12) {
        add(tambourine, st, 1, 0, 0.85f, 1.0f);
      } else if (s % 2 == 0) {
        add(tambourine, st + hat_swing * swing, 1, 0, 0.45f * (0.9f + 0.1f * wobble(step + 5)),
            0.0f);
      }
    }
  }

  void step_parts(int64_t step, const Section& sec, const Chord& chord) {
    const int s = static_cast<int>(step % 16);
    const int bar_in_pattern = static_cast<int>((step / 16) % 4);
    const double st = static_cast<double>(step);
    // Wherever a topline plays, the arpeggio and the stabs keep an octave below it, except under a
    // build's rising high pass, where the arpeggio climbs back up for the tension.
    const bool tune = topline_at(st / steps_per_pattern) && sec.high_from == 0;
    const int down = tune ? 12 : 0;
    auto arp_pitch = [&](int index) {
      return static_cast<float>((index == 3 ? chord.tones[0] + 24 : chord.tones[index] + 12) -
                                down);
    };
    drum_step(step, sec);

    const float root = static_cast<float>(chord.root);
    const bool last_beat = bar_in_pattern == 3 && s >= 12;
    // The bass leaves room for the pickup kick at the end of the fourth bar and rests under the
    // fill of the eighth, so the next phrase lands on a clear low end.
    const int phrase_bar = static_cast<int>((step / 16) % 8);
    const bool pickup = sec.kick && ((phrase_bar == 3 && s >= 14 && sec.bass != 3) ||
                                     (phrase_bar == 7 && sec.fills && s >= 12));
    switch (pickup ? 0 : sec.bass) {
      case 1:
        if (s % 4 == 2) add(bass, st, 1.6, last_beat ? root + 12 : root, 0.85f, 0.2f);
        break;
      case 2:
        if (s % 4 != 0) {
          const float p = last_beat && s % 4 == 3 ? root + 12 : root;
          add(bass, st, 0.75, p, s % 4 == 2 ? 0.9f : 0.78f, s % 4 == 1 ? 0.4f : 0.0f);
        }
        break;
      case 4:
        if (s % 4 != 0) add(bass, st, 0.8, 33, 0.55f + 0.3f * (s % 4 == 2));
        break;
      case 5:
        if (s % 4 == 1) add(bass, st, 0.8, root, 0.8f);
        if (s % 4 == 2) add(bass, st, 0.9, root + 12, 0.85f, 0.5f).slide_from = root;
        if (s % 4 == 3) add(bass, st, 0.8, root, 0.75f);
        break;
      default:
        break;
    }

    switch (sec.arp) {
      case 1:
        add(arp, st, 0.8, arp_pitch(arp_sixteenths[s]), s % 4 == 0 ? 0.7f : 0.5f);
        break;
      case 2:
        for (int i = 0; i < 8; ++i) {
          if (arp_broken_steps[i] == s)
            add(arp, st, 1.5, arp_pitch(arp_broken_tones[i]) - (tune ? 0 : 12), 0.7f);
        }
        break;
      case 3:
        if (s % 2 == 0) add(arp, st, 1.8, arp_pitch(arp_soft_tones[s / 2]), 0.4f);
        break;
      case 5:
        if (s % 4 == 0) add(arp, st, 3.5, arp_pitch(arp_soft_tones[s / 2]), 0.4f);
        break;
      case 4:
        for (int half = 0; half < 2; ++half) {
          const int k = (2 * s + half) % 16;
          add(arp, st + 0.5 * half, 0.45,
              static_cast<float>(chord.tones[arp_climb_tones[k]] + 12 * arp_climb_octaves[k] -
                                 down),
              k % 4 == 0 ? 0.7f : 0.45f, k % 4 == 0 ? 0.5f : 0.0f);
        }
        break;
      default:
        break;
    }

    const bool stab_hit = (sec.stab == 1 && (s == 0 || s == 6 || s == 10 || s == 13)) ||
                          (sec.stab == 2 && s % 4 == 2) ||
                          (sec.stab == 3 && (s == 0 || s == 3 || s == 6 || s == 10 || s == 12));
    if (stab_hit) {
      for (int tone : chord.tones) add(stab, st, 1.5, static_cast<float>(tone + 12 - down), 0.7f);
    }
  }

  // The notes of one phrase (8 bars from an even pattern) of `form`, for `instrument`, keeping
  // only those in sections of that form (`form_at` tells the form of a moment). In the lead,
  // touching notes a semitone or a tone apart glide into each other.
  template <typename Form, typename Form_at>
  void phrase(Instrument instrument, int64_t pattern, Form form, const Phrase_note* begin,
              const Phrase_note* end, Form_at form_at, float velocity, float tone, int transpose,
              bool halve, bool fragments, bool gate, bool doubled, float double_velocity) {
    const double base = static_cast<double>(pattern * 64);
    const size_t first = score[instrument].size();
    for (const Phrase_note* m = begin; m != end; ++m) {
      double step = base + m->step, length = m->length;
      if (halve) {
        if (m->step >= 64) break;
        step = base + 2 * m->step;
        length = 2 * m->length;
      }
      if (fragments && m->step % 64 >= 16) continue;
      if (form_at(step / steps_per_pattern) != form) continue;
      const float pitch = static_cast<float>(m->pitch + transpose);
      if (gate) {
        // Repeated on every sixteenth, the first of each note accented.
        for (int k = 0; k < m->length; ++k) {
          add(instrument, step + k, 0.6, pitch, k == 0 ? velocity : 0.7f * velocity,
              k == 0 ? 0.4f : 0.0f);
        }
        continue;
      }
      add(instrument, step, length, pitch, velocity, tone);
      if (doubled) {
        const Chord& chord = chord_of_step(step);
        add(lead_double, step, length, pitch + 12, double_velocity);
        add(lead_double, step, length, static_cast<float>(harmony_below(chord, m->pitch)),
            double_velocity);
      }
    }
    if (instrument != lead) return;  // the pluck articulates every note
    std::vector<Note>& notes = score[instrument];
    for (size_t k = std::max<size_t>(first, 1); k < notes.size(); ++k) {
      Note& prev = notes[k - 1];
      Note& note = notes[k];
      if (std::fabs(prev.step + prev.length - note.step) < 1e-9 &&
          std::fabs(prev.pitch - note.pitch) <= 2 && prev.pitch != note.pitch) {
        prev.legato_out = true;
        note.slide_from = prev.pitch;
      }
    }
  }

  // The lead's phrase of the 8 bars from an even pattern, in the form of that pattern's section.
  void melody(int64_t pattern) {
    const Lead_form form = sections[section_at(static_cast<double>(pattern))].lead;
    if (form == no_lead) return;
    const Phrase_note* begin = std::begin(hook_notes);
    const Phrase_note* end = std::end(hook_notes);
    switch (form) {
      case pushed:
      case pushed_doubled:
        begin = std::begin(pushed_notes), end = std::end(pushed_notes);
        break;
      case answer:
        begin = std::begin(answer_notes), end = std::end(answer_notes);
        break;
      case lifted:
        begin = std::begin(lifted_notes), end = std::end(lifted_notes);
        break;
      case soar:
        begin = std::begin(soar_notes), end = std::end(soar_notes);
        break;
      case climax:
        begin = std::begin(climax_notes), end = std::end(climax_notes);
        break;
      case ending:
        begin = std::begin(ending_notes), end = std::end(ending_notes);
        break;
      default:
        break;
    }
    const bool soft = form == half_speed || form == ending || form == exposed;
    const bool doubled = form == lifted || form == soar || form == pushed_doubled || form == climax;
    phrase(
        lead, pattern, form, begin, end, [](double p) { return sections[section_at(p)].lead; },
        soft ? 0.6f : 0.85f, 0.3f, 0, form == half_speed, form == fragment, form == gated, doubled,
        form == climax ? 0.7f : 0.6f);
  }

  // The counter-line's phrase of the 8 bars from an even pattern.
  void counter_line(int64_t pattern) {
    const Counter_form form = sections[section_at(static_cast<double>(pattern))].counter;
    const Phrase_note* begin = nullptr;
    const Phrase_note* end = nullptr;
    switch (form) {
      case falling:
        begin = std::begin(falling_notes), end = std::end(falling_notes);
        break;
      case sighing:
        begin = std::begin(sighing_notes), end = std::end(sighing_notes);
        break;
      case riff:
        begin = std::begin(riff_notes), end = std::end(riff_notes);
        break;
      case floating:
        begin = std::begin(floating_notes), end = std::end(floating_notes);
        break;
      case ostinato:
      case low_ostinato:
        begin = std::begin(ostinato_notes), end = std::end(ostinato_notes);
        break;
      default:
        return;
    }
    const float velocity = form == low_ostinato ? 0.6f : form == floating ? 0.7f : 0.85f;
    phrase(
        counter, pattern, form, begin, end,
        [](double p) { return sections[section_at(p)].counter; }, velocity, 0.3f,
        form == low_ostinato ? -12 : 0, false, false, false, false, 0.0f);
  }

  void cue(const Cue& c) {
    const double at = std::round(c.at * steps_per_pattern * 4.0) / 4.0;  // nearest 1/64 note
    const double length = c.length * steps_per_pattern;
    switch (c.kind) {
      case cue_crash:
        add(crash, at, 1, 0, c.level);
        break;
      case cue_boom:
        add(boom, at, 1, 0, c.level);
        break;
      case cue_riser:
        add(riser, at, length, 0, c.level);
        break;
      case cue_burst:
        add(burst, at, 4, 0, c.level);
        break;
      case cue_bell: {
        // Exactly on the picture's moment, on the chord tone nearest the line's aim.
        const double exact = c.at * steps_per_pattern;
        const int pitch = nearest_chord_tone(chord_of_step(exact), static_cast<int>(c.level));
        add(bell, exact, 8, static_cast<float>(pitch), 0.7f);
        break;
      }
      case cue_roll:
        // Quarter notes for the first pattern, eighths until the last two beats, then sixteenths.
        for (double u = 0; u < length; u += u < 64 ? 4 : (u < 120 ? 2 : 1)) {
          add(snare, at + u, 1, 0, c.level * static_cast<float>(0.35 + 0.65 * u / length));
        }
        break;
      case cue_fill:
        for (int k = 0; k < static_cast<int>(length); ++k) {
          const float v = c.level * static_cast<float>(0.5 + 0.5 * (k + 1) / length);
          if (k % 3 == 2) {
            add(tom, at + k, 1, static_cast<float>(62 - k), v);  // falling from D4
          } else {
            add(snare, at + k, 1, 0, v);
          }
        }
        break;
    }
  }

  // The finale: a pluck (the arpeggio's sound, without its echo) on every jump of the wave back
  // to the centre, climbing an A minor arpeggio, up to the fade, where they come 60 times a
  // second and merge into a buzz; under them one tone whose pitch follows the wave's radius,
  // rising with each sweep and falling back with each jump. As the picture starts to fade, the
  // buzz and the tone stop on a last hit: the impact and crash of the cues, bells on the A minor
  // chord (the sound of the titles) and the low A, left to ring into the fade.
  void finale_wave() {
    constexpr int climb[] = {69, 72, 76, 81, 84, 88};
    for (int k = 1;; ++k) {
      const double t = wave_wrap(k), next = wave_wrap(k + 1);
      const double gap = (next - t) * steps_per_pattern;
      if (t >= fade_start_pattern) break;
      // Softer as they crowd together, so the buzz rises in density more than in level and the
      // last hit stands above it.
      const double gap_seconds = gap * seconds_per_step;
      const float v =
          static_cast<float>(std::clamp(0.9 * std::pow(gap_seconds / 0.1, 0.3), 0.4, 0.9));
      const double until_hit = (fade_start_pattern - t) * steps_per_pattern;
      add(ratchet, t * steps_per_pattern, std::min({gap * 0.8, 0.8, until_hit}),
          static_cast<float>(climb[(k - 1) % 6]), v, 1.0f);
    }
    const double from = 52.875 * steps_per_pattern, hit = fade_start_pattern * steps_per_pattern;
    add(sweep, from, hit - from, 57, 0.8f);
    for (int pitch : {57, 64, 69, 72, 76, 81}) add(bell, hit, 8, static_cast<float>(pitch), 0.6f);
    add(bass, hit, 16, 33, 0.8f);
  }
};

}  // namespace

Score compose(double end_pattern) {
  Composer c;
  c.end_step = end_pattern * steps_per_pattern;
  const int64_t last_step = static_cast<int64_t>(std::ceil(c.end_step));
  for (int64_t step = 0; step < last_step; ++step) {
    const double pattern = static_cast<double>(step) / steps_per_pattern;
    const Section& sec = sections[section_at(pattern)];
    const Chord& chord = progressions[sec.chords][(step / 16) % 8];
    if (step % 128 == 0 && pattern < fade_start_pattern) {
      c.melody(step / 64);
      c.counter_line(step / 64);
    }
    if (step % 16 == 0) c.bar_parts(step, sec, chord);
    c.step_parts(step, sec, chord);
  }
  for (const Cue& cue : cues) c.cue(cue);
  c.finale_wave();
  for (auto& notes : c.score) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.step < b.step; });
  }
  return c.score;
}

Automation automation_at(double pattern) {
  const int index = section_at(pattern);
  const Section& s = sections[index];
  const double u = std::clamp((pattern - s.from) / (sections[index + 1].from - s.from), 0.0, 1.0);
  Automation a;
  a.brightness = static_cast<float>(s.bright_from + (s.bright_to - s.bright_from) * u);
  a.high_pass_hz = s.high_from > 0
                       ? static_cast<float>(s.high_from * std::pow(s.high_to / s.high_from, u))
                       : 0.0f;
  a.room = s.room;
  a.gain = db_gain(s.level_db);
  return a;
}

Chord chord_at(double pattern) {
  return chord_of_step(pattern * steps_per_pattern);
}

const char* instrument_name(Instrument instrument) {
  constexpr const char* names[instrument_count] = {
      "kick", "clap",    "rim",   "snare",     "hat",     "open_hat", "shaker",
      "ride", "crash",   "tom",   "boom",      "burst",   "riser",    "sweep",
      "bass", "pad",     "stab",  "arp",       "ratchet", "lead",     "lead_double",
      "bell", "counter", "conga", "tambourine"};
  return names[instrument];
}

std::vector<Section_summary> section_summaries() {
  std::vector<Section_summary> list;
  for (int i = 0; i < section_count; ++i) {
    const Section& s = sections[i];
    list.push_back({s.from, s.picture, progression_names[s.chords], lead_names[s.lead],
                    counter_names[s.counter]});
  }
  return list;
}

const char* chord_name(const Chord& chord) {
  constexpr std::pair<const Chord*, const char*> names[] = {
      {&chord_am, "Am"}, {&chord_f, "F"}, {&chord_c, "C"},  {&chord_g, "G"},
      {&chord_em, "Em"}, {&chord_e, "E"}, {&chord_dm, "Dm"}};
  for (const auto& [c, name] : names) {
    if (c->root == chord.root && c->tones == chord.tones) return name;
  }
  return "?";
}
