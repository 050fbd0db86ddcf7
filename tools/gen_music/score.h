// The arrangement written out for reading: sections, chords, which parts play in every bar and
// the notes of the tune, and the figures a reader would count by hand (how many different drum
// bars there are, how many bars carry a tune).
#pragma once

#include <cstdio>

#include "arrangement.h"

// Drum bars as programmed: a bar is told from another by which drum plays at which point of the
// bar and how (a soft ghost note against a full one, how far a hat opens, a hand drum's pitch and
// stroke), not by the small random changes of velocity every hit has.
struct Drum_bars {
  int with_drums = 0;
  int distinct = 0;
  int most_used = 0;
  int most_used_first = 0;  // bar number from 0
};
Drum_bars count_drum_bars(const Score& score);

// Bars (from 0) in which a topline starts a note: the lead or the counter-line.
int bars_with_topline(const Score& score);

// The score as text: a header, the sections, then one line per bar.
void write_score(std::FILE* out, const Score& score);
