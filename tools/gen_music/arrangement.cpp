// The track is in A minor at 139 BPM. Each progression spans 8 bars (two patterns); the lead
// melody is written over the main progression i-VI-III-VII (Am F C G), and plays only there.
#include "arrangement.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"

namespace {

// A chord: the bass root (MIDI) and three pad tones voiced around middle C.
struct Chord {
  int root;
  std::array<int, 3> tones;
};

constexpr Chord chord_am = {33, {57, 60, 64}};
constexpr Chord chord_f = {29, {57, 60, 65}};
constexpr Chord chord_c = {36, {55, 60, 64}};
constexpr Chord chord_g = {31, {55, 59, 62}};
constexpr Chord chord_em = {28, {55, 59, 64}};
constexpr Chord chord_e = {28, {56, 59, 64}};
constexpr Chord chord_dm = {38, {57, 62, 65}};

// One chord per bar, eight bars per progression.
constexpr std::array<std::array<Chord, 8>, 5> progressions = {{
    {chord_am, chord_f, chord_c, chord_g, chord_am, chord_f, chord_c, chord_g},   // main
    {chord_am, chord_am, chord_g, chord_g, chord_f, chord_f, chord_e, chord_e},   // drive
    {chord_am, chord_g, chord_f, chord_e, chord_am, chord_g, chord_f, chord_e},   // descent
    {chord_f, chord_f, chord_g, chord_g, chord_f, chord_f, chord_e, chord_e},     // build
    {chord_f, chord_g, chord_em, chord_am, chord_dm, chord_f, chord_g, chord_e},  // breakdown
}};

// What plays in a section. Parts are numbered styles, 0 = silent:
//   kick 1 four to the floor; backbeat 1 clap, 2 rim shot on beats 2 and 4;
//   hats 1 open off-beats, 2 sixteenths with open off-beats, 3 eighths with open off-beats;
//   bass 1 off-beat eighths, 2 rolling sixteenths after each kick, 3 held notes, 4 pedal;
//   arp 1 sixteenths, 2 broken eighths, 3 soft eighths; lead 1 melody, 2 an octave up,
//   3 the answering phrases;
//   stab 1 chord stabs on 1, 2&, 3& and 4e of each bar.
struct Section {
  double from;  // patterns; a section lasts until the next row
  uint8_t kick, backbeat, hats, bass, arp, lead, stab, chords;
  float pad;                     // pad level 0..1
  float bright_from, bright_to;  // filter opening 0..1 across the section
};

constexpr Section sections[] = {
    // from  kick bb hats bass arp lead stab chords pad  bright
    {0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0.8f, 0.15f, 0.35f},   // titles: pad, bells, impacts
    {2.0, 1, 1, 2, 1, 0, 0, 1, 0, 0.6f, 0.45f, 0.55f},   // the drop, stabs on the zoom kicks
    {4.0, 1, 1, 2, 1, 1, 1, 0, 0, 0.6f, 0.5f, 0.6f},     // captions: arpeggio and melody
    {7.5, 0, 0, 0, 0, 0, 0, 0, 0, 0.7f, 0.4f, 0.1f},     // fade to black
    {8.0, 1, 0, 0, 4, 1, 0, 0, 3, 0.6f, 0.2f, 0.9f},     // cube shell: the riser
    {9.875, 0, 0, 0, 0, 1, 0, 0, 3, 0.6f, 0.9f, 1.0f},   // fly-out: only the roll
    {10.0, 1, 1, 2, 1, 1, 0, 0, 1, 0.6f, 0.6f, 0.7f},    // frame tunnel
    {11.0, 1, 1, 1, 1, 0, 0, 0, 1, 0.5f, 0.6f, 0.15f},   // frames go black
    {11.5, 0, 1, 0, 0, 0, 0, 0, 1, 0.5f, 0.15f, 0.4f},   // lead-in: only the claps
    {12.0, 1, 1, 2, 2, 1, 0, 0, 2, 0.6f, 0.7f, 0.7f},    // fog lattice: hard cut
    {14.0, 1, 1, 2, 1, 2, 0, 0, 0, 0.6f, 0.5f, 0.8f},    // spiked mesh
    {16.0, 1, 1, 2, 1, 1, 1, 0, 0, 0.6f, 0.7f, 0.8f},    // icosahedron: melody
    {18.0, 1, 1, 2, 2, 1, 0, 0, 1, 0.6f, 0.5f, 0.9f},    // depth warp
    {20.0, 1, 1, 2, 1, 2, 3, 0, 0, 0.7f, 0.8f, 0.8f},    // exploding mesh: the answer
    {22.0, 0, 0, 0, 3, 3, 0, 0, 4, 0.7f, 0.25f, 0.45f},  // greetings: breakdown
    {26.0, 0, 0, 0, 3, 3, 1, 0, 0, 0.7f, 0.4f, 0.5f},    // breakdown with the melody
    {32.0, 0, 0, 0, 3, 1, 0, 0, 0, 1.0f, 0.3f, 0.7f},    // build
    {33.0, 1, 0, 0, 4, 1, 0, 0, 0, 0.8f, 0.7f, 1.0f},    // build: the kick returns
    {34.0, 1, 1, 2, 2, 1, 2, 0, 0, 0.6f, 0.8f, 0.8f},    // glow tumble: the second drop
    {36.0, 1, 0, 3, 1, 2, 0, 0, 1, 0.6f, 0.6f, 0.7f},    // wobble backdrop: no claps
    {37.5, 1, 0, 0, 1, 2, 0, 0, 1, 0.5f, 0.6f, 0.2f},    // fade to black
    {38.0, 1, 0, 1, 1, 1, 0, 0, 4, 0.8f, 0.3f, 0.7f},    // tube: floating
    {40.0, 1, 2, 2, 1, 1, 0, 0, 0, 0.6f, 0.5f, 0.7f},    // frame corridor: rim shots
    {42.0, 1, 1, 2, 2, 2, 0, 1, 2, 0.6f, 0.7f, 0.8f},    // needle swarm
    {43.5, 0, 1, 0, 0, 0, 0, 0, 2, 0.5f, 0.4f, 0.8f},    // lead-in
    {44.0, 1, 1, 2, 1, 1, 3, 0, 0, 0.6f, 0.8f, 0.8f},    // jelly blob: the answer
    {46.0, 1, 1, 2, 2, 1, 2, 0, 0, 0.6f, 0.8f, 0.9f},    // melody an octave up
    {48.0, 1, 1, 2, 2, 2, 0, 1, 1, 0.6f, 0.7f, 0.8f},    // cube swarm
    {50.0, 1, 1, 2, 2, 1, 2, 1, 0, 0.7f, 0.9f, 1.0f},    // zoom glow: the peak
    {52.0, 0, 0, 0, 3, 3, 1, 0, 0, 0.6f, 0.5f, 0.3f},    // finale
    {56.0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f},    // end marker
};
constexpr int section_count = sizeof(sections) / sizeof(sections[0]) - 1;

int section_at(double pattern) {
  int s = 0;
  while (s + 1 < section_count && sections[s + 1].from <= pattern) ++s;
  return s;
}

float brightness_at(double pattern) {
  const Section& s = sections[section_at(pattern)];
  const Section& next = sections[section_at(pattern) + 1];
  const double u = (pattern - s.from) / (next.from - s.from);
  return static_cast<float>(s.bright_from +
                            (s.bright_to - s.bright_from) * std::clamp(u, 0.0, 1.0));
}

// The lead melody: two 4-bar phrases over Am F C G, as (step in the pattern, length, MIDI note).
struct MelodyNote {
  int step, length, pitch;
};
constexpr MelodyNote phrase_a[] = {
    {0, 4, 76},  {4, 2, 74},  {6, 2, 72},  {8, 4, 74},  {12, 4, 76},  // Am: E D C D E
    {16, 6, 77}, {22, 2, 76}, {24, 8, 72},                            // F:  F E C
    {32, 4, 79}, {36, 2, 76}, {38, 2, 72}, {40, 4, 76}, {44, 4, 79},  // C:  G E C E G
    {48, 6, 74}, {54, 2, 71}, {56, 4, 74}, {60, 4, 76},               // G:  D B D E
};
constexpr MelodyNote phrase_b[] = {
    {0, 6, 81},  {6, 2, 79},  {8, 4, 76},  {12, 4, 72},               // Am: A G E C
    {16, 4, 77}, {20, 4, 81}, {24, 4, 79}, {28, 4, 77},               // F:  F A G F
    {32, 6, 76}, {38, 2, 74}, {40, 4, 72}, {44, 4, 67},               // C:  E D C G
    {48, 4, 71}, {52, 4, 74}, {56, 4, 72}, {60, 2, 71}, {62, 2, 67},  // G:  B D C B G
};

// The answer: two more phrases over the same chords, higher, for later sections.
constexpr MelodyNote phrase_c[] = {
    {0, 2, 84},  {2, 2, 83},  {4, 4, 81},  {8, 4, 76},  {12, 2, 81}, {14, 2, 83},  // Am
    {16, 6, 84}, {22, 2, 81}, {24, 4, 77}, {28, 4, 81},                            // F
    {32, 4, 79}, {36, 4, 76}, {40, 2, 79}, {42, 2, 81}, {44, 4, 79},               // C
    {48, 4, 74}, {52, 4, 79}, {56, 6, 83}, {62, 2, 81},                            // G
};
constexpr MelodyNote phrase_d[] = {
    {0, 3, 81},  {3, 3, 76},  {6, 2, 81},  {8, 4, 84},  {12, 4, 83},  // Am
    {16, 3, 81}, {19, 3, 77}, {22, 2, 81}, {24, 8, 84},               // F
    {32, 4, 88}, {36, 2, 86}, {38, 2, 84}, {40, 8, 79},               // C
    {48, 4, 83}, {52, 4, 86}, {56, 4, 83}, {60, 4, 79},               // G
};

// Arpeggio shapes: index into the chord's tones one octave up (3 = root two octaves up).
constexpr int arp_sixteenths[16] = {0, 1, 2, 3, 1, 2, 3, 2, 0, 1, 2, 3, 2, 3, 1, 2};
constexpr int arp_broken_steps[8] = {0, 2, 3, 6, 8, 10, 11, 14};
constexpr int arp_broken_tones[8] = {0, 2, 1, 3, 0, 2, 1, 2};
constexpr int arp_soft_tones[8] = {0, 1, 2, 1, 3, 2, 1, 2};

// One-off events placed by pattern time.
enum Cue_kind : uint8_t {
  cue_crash,
  cue_boom,
  cue_riser,
  cue_roll,
  cue_fill,
  cue_burst,
  cue_bell,
  cue_ratchet
};
struct Cue {
  double at;  // patterns
  Cue_kind kind;
  double length;  // patterns (risers, rolls, fills, ratchets)
  float level;    // velocity; for bells the MIDI pitch
};

constexpr Cue cues[] = {
    // Titles: a soft impact on the first sample, bells on the sharp title bands.
    {0.0, cue_boom, 0, 0.7f},
    {0.0, cue_bell, 0, 69},
    {0.2, cue_bell, 0, 76},
    {0.5, cue_bell, 0, 72},
    {0.72, cue_bell, 0, 79},
    {0.92, cue_bell, 0, 76},
    {1.0, cue_boom, 0, 1.0f},
    {1.25, cue_crash, 0, 0.4f},
    {1.5, cue_riser, 0.5, 0.8f},
    {1.7, cue_bell, 0, 81},
    {1.82, cue_bell, 0, 84},
    {2.0, cue_boom, 0, 1.0f},
    {2.0, cue_crash, 0, 1.0f},
    {3.25, cue_crash, 0, 0.5f},
    {3.875, cue_fill, 0.125, 0.6f},
    {5.875, cue_fill, 0.125, 0.7f},
    {7.5, cue_riser, 0.5, 0.6f},
    // Cube shell: the roll follows the flashes (beats, then eighths, then sixteenths).
    {8.0, cue_crash, 0, 0.6f},
    {8.0, cue_riser, 2.0, 1.0f},
    {8.0, cue_roll, 2.0, 1.0f},
    {10.0, cue_crash, 0, 1.0f},
    {10.0, cue_boom, 0, 0.7f},
    {11.5, cue_riser, 0.5, 0.9f},
    {12.0, cue_crash, 0, 1.0f},
    {12.0, cue_boom, 0, 1.0f},
    {13.875, cue_fill, 0.125, 0.8f},
    {14.0, cue_crash, 0, 0.8f},
    {15.875, cue_fill, 0.125, 0.8f},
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
    {21.875, cue_fill, 0.125, 0.7f},
    // Greetings: a bell as each name appears.
    {22.0, cue_boom, 0, 0.6f},
    {27.5, cue_bell, 0, 76},
    {27.9, cue_bell, 0, 79},
    {28.3, cue_bell, 0, 81},
    {28.6, cue_bell, 0, 84},
    {28.85, cue_bell, 0, 81},
    {29.05, cue_bell, 0, 79},
    {29.3, cue_bell, 0, 76},
    {29.7, cue_bell, 0, 79},
    {29.9, cue_bell, 0, 81},
    {30.2, cue_bell, 0, 84},
    {30.5, cue_bell, 0, 88},
    {32.0, cue_riser, 2.0, 1.0f},
    {32.0, cue_roll, 2.0, 0.8f},
    {34.0, cue_crash, 0, 1.0f},
    {34.0, cue_boom, 0, 1.0f},
    {35.875, cue_fill, 0.125, 0.8f},
    // Wobble backdrop: a crash on every cut.
    {36.0, cue_crash, 0, 1.0f},
    {36.5, cue_crash, 0, 0.7f},
    {37.0, cue_crash, 0, 0.8f},
    {37.5, cue_crash, 0, 0.7f},
    {38.5, cue_crash, 0, 0.5f},
    {39.0, cue_crash, 0, 0.5f},
    {39.5, cue_crash, 0, 0.5f},
    {39.5, cue_riser, 0.5, 0.9f},
    {39.875, cue_fill, 0.125, 0.8f},
    {40.0, cue_crash, 0, 0.9f},
    {41.875, cue_fill, 0.125, 0.7f},
    {42.0, cue_crash, 0, 0.9f},
    {43.5, cue_riser, 0.5, 0.9f},
    {43.75, cue_fill, 0.25, 0.9f},
    {44.0, cue_crash, 0, 1.0f},
    {44.0, cue_boom, 0, 0.9f},
    {45.875, cue_fill, 0.125, 0.7f},
    {46.0, cue_crash, 0, 0.8f},
    {47.875, cue_fill, 0.125, 0.8f},
    {48.0, cue_crash, 0, 1.0f},
    {49.875, cue_fill, 0.125, 0.8f},
    {50.0, cue_crash, 0, 1.0f},
    {51.0, cue_riser, 1.0, 0.8f},
    {51.75, cue_fill, 0.25, 1.0f},
    // Finale: a soft landing, then the accelerating wave.
    {52.0, cue_crash, 0, 0.6f},
    {52.0, cue_boom, 0, 0.6f},
    {52.875, cue_ratchet, 1.125, 0.3f},
    {53.0, cue_riser, 1.0, 0.35f},
};

// A cheap repeatable hash of a step number, 0..1, for small velocity variations.
float wobble(int64_t step) {
  uint32_t h = static_cast<uint32_t>(step) * 2246822519u + 374761393u;
  h = (h ^ (h >> 15)) * 2654435761u;
  return static_cast<float>((h ^ (h >> 13)) & 0xFFFF) / 65535.0f;
}

struct Composer {
  Score score;
  double end_step;

  void add(Instrument instrument, double step, double length, float pitch, float velocity) {
    if (step >= end_step || step >= fade_end_pattern * steps_per_pattern) return;
    score[instrument].push_back(
        {step, length, pitch, velocity, brightness_at(step / steps_per_pattern)});
  }

  // Held notes (pads, held bass) continue across bars while the pitch stays the same.
  void hold(Instrument instrument, double step, double length, float pitch, float velocity) {
    for (auto it = score[instrument].rbegin(); it != score[instrument].rend(); ++it) {
      if (it->step + it->length < step - 0.5) break;
      if (it->pitch == pitch && std::fabs(it->step + it->length - step) < 0.5 &&
          it->velocity == velocity) {
        it->length += length;
        return;
      }
    }
    add(instrument, step, length, pitch, velocity);
  }

  void bar_parts(int64_t bar_step, const Section& sec, const Chord& chord) {
    if (sec.pad > 0) {
      hold(pad, bar_step, 16, static_cast<float>(chord.root + 12), sec.pad);
      for (int tone : chord.tones) hold(pad, bar_step, 16, static_cast<float>(tone), sec.pad);
    }
    if (sec.bass == 3) hold(bass, bar_step, 16, static_cast<float>(chord.root), 0.6f);
  }

  void step_parts(int64_t step, const Section& sec, const Chord& chord) {
    const int s = static_cast<int>(step % 16);
    const int bar_in_pattern = static_cast<int>((step / 16) % 4);
    const double st = static_cast<double>(step);
    auto arp_pitch = [&](int index) {
      return static_cast<float>(index == 3 ? chord.tones[0] + 24 : chord.tones[index] + 12);
    };

    if (sec.kick == 1 && s % 4 == 0) add(kick, st, 1, 0, 1.0f);
    if (sec.backbeat && (s == 4 || s == 12)) {
      add(sec.backbeat == 1 ? clap : rim, st, 1, 0, 0.9f + 0.1f * wobble(step));
    }
    if (sec.hats == 1 && s % 4 == 2) add(open_hat, st, 1, 0, 0.6f);
    if (sec.hats == 2) {
      if (s % 4 == 2 || (bar_in_pattern == 3 && s == 15)) {  // and a lift into each pattern
        add(open_hat, st, 1, 0, 0.65f);
      } else {
        add(hat, st, 1, 0, (s % 2 == 0 ? 0.6f : 0.35f) * (0.85f + 0.15f * wobble(step)));
      }
    }
    if (sec.hats == 3 && s % 2 == 0) {
      if (s % 4 == 2) {
        add(open_hat, st, 1, 0, 0.5f);
      } else {
        add(hat, st, 1, 0, 0.7f * (0.85f + 0.15f * wobble(step)));
      }
    }

    const float root = static_cast<float>(chord.root);
    switch (sec.bass) {
      case 1:
        if (s % 4 == 2) {
          const bool lift = bar_in_pattern == 3 && s == 14;
          add(bass, st, 1.6, lift ? root + 12 : root, 0.8f);
        }
        break;
      case 2:
        if (s % 4 != 0) add(bass, st, 0.7, root, s % 4 == 1 ? 0.8f : 0.65f);
        break;
      case 4:
        if (s % 4 != 0) add(bass, st, 0.8, root, 0.5f + 0.3f * (s % 4 == 2));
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
            add(arp, st, 1.5, arp_pitch(arp_broken_tones[i]) - 12, 0.7f);
        }
        break;
      case 3:
        if (s % 2 == 0) add(arp, st, 1.8, arp_pitch(arp_soft_tones[s / 2]), 0.4f);
        break;
      default:
        break;
    }

    if (sec.stab && (s == 0 || s == 6 || s == 10 || s == 13)) {
      for (int tone : chord.tones) add(stab, st, 1.5, static_cast<float>(tone + 12), 0.7f);
    }
  }

  // The phrase of each pattern: A and B alternate (lead styles 1 and 2), C and D in style 3.
  void melody(int64_t pattern) {
    const Section& first = sections[section_at(static_cast<double>(pattern))];
    const bool answer = first.lead == 3;
    const bool even = pattern % 2 == 0;
    const MelodyNote* begin = answer ? (even ? std::begin(phrase_c) : std::begin(phrase_d))
                                     : (even ? std::begin(phrase_a) : std::begin(phrase_b));
    const MelodyNote* end = answer ? (even ? std::end(phrase_c) : std::end(phrase_d))
                                   : (even ? std::end(phrase_a) : std::end(phrase_b));
    for (const MelodyNote* m = begin; m != end; ++m) {
      const double step = static_cast<double>(pattern * 64 + m->step);
      const Section& sec = sections[section_at(step / steps_per_pattern)];
      if (!sec.lead) continue;
      const float velocity = sec.kick ? 0.8f : 0.5f;
      add(lead, step, m->length, static_cast<float>(m->pitch + (sec.lead == 2 ? 12 : 0)), velocity);
    }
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
      case cue_bell:
        add(bell, std::round(c.at * steps_per_pattern), 8, c.level, 0.7f);
        break;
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
      case cue_ratchet: {
        // Repeats of an A minor arpeggio that speed up from eighths to a buzz.
        constexpr int climb[] = {69, 72, 76, 81, 84, 88};
        double gap = 2.0;
        int k = 0;
        for (double u = 0; u < length; u += gap, gap = std::max(0.12, gap * 0.93), ++k) {
          add(arp, at + u, std::min(gap, 0.8), static_cast<float>(climb[k % 6]),
              c.level * static_cast<float>(0.4 + 0.6 * u / length));
        }
        break;
      }
    }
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
    if (step % 64 == 0) c.melody(step / 64);
    if (step % 16 == 0) c.bar_parts(step, sec, chord);
    c.step_parts(step, sec, chord);
  }
  for (const Cue& cue : cues) c.cue(cue);
  for (auto& notes : c.score) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.step < b.step; });
  }
  return c.score;
}

const char* instrument_name(Instrument instrument) {
  constexpr const char* names[instrument_count] = {
      "kick",  "clap",  "rim",  "snare", "hat",  "open_hat", "crash", "tom", "boom",
      "burst", "riser", "bass", "pad",   "stab", "arp",      "lead",  "bell"};
  return names[instrument];
}
