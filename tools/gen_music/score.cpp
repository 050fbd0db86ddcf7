/*
 * Reduces a score to figures and prints it as a readable listing. Each bar's drum hits become a
 * sorted print of instrument, position and stroke, and bars with equal prints count as the same
 * drum bar. Both the statistics and the letters in the listing rest on these prints. Bars are
 * numbered from 0 internally and from 1 in the text. The score is only read, so the functions can
 * be called in any order.
 */
#include "score.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dsp.h"

namespace {

constexpr int bar_steps = 16;
// 54.5 * 4 = 218. The section table stops at the same 54.5 patterns, so the two limits must change
// together.
constexpr int bars_in_track = 218;  // 54.5 patterns

constexpr Instrument drum_kit[] = {kick,   clap, rim, snare, hat,       open_hat,
                                   shaker, ride, tom, conga, tambourine};
// The bar listing also names these two parts when it leaves them out of the parts column; a part
// added here must be excluded there too.
constexpr Instrument tune_parts[] = {lead, counter};

// Rounds to the nearest semitone: 69 gives names[9] and 69 / 12 - 1 = 4, so "A4". The pitch must
// not be negative, or the index leaves the table.
std::string note_name(double pitch) {
  constexpr const char* names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};
  const int p = static_cast<int>(std::lround(pitch));
  return std::string(names[p % 12]) + std::to_string(p / 12 - 1);
}

// How a drum note is played, coarsely: what a listener tells apart.
int stroke(Instrument instrument, const Note& n) {
  switch (instrument) {
    case hat:
      // Tone is sorted into steps of 0.15, and 100 keeps short hats apart from long ones: tone 0.3
      // gives 2 when long, 102 when short.
      return static_cast<int>(std::lround(n.tone / 0.15f)) + (n.length < 1 ? 100 : 0);
    case ride:
    case tambourine:
      return n.tone > 0.5f ? 1 : 0;
    case conga:
      // Doubling the pitch leaves the lowest bit free for the stroke, so pitch 60 gives 120 or
      // 121.
      return static_cast<int>(n.pitch) * 2 + (n.tone > 0.5f ? 1 : 0);
    case tom:
      return static_cast<int>(n.pitch);
    case kick:
    case clap:
    case rim:
    case snare:
      return n.velocity < 0.6f ? 1 : 0;
    default:
      return 0;
  }
}

using Bar_print = std::vector<std::tuple<int, int, int>>;  // instrument, 64th of the bar, stroke

std::vector<Bar_print> drum_prints(const Score& score) {
  std::vector<Bar_print> bars(bars_in_track);
  for (Instrument i : drum_kit) {
    for (const Note& n : score[i]) {
      const int bar = static_cast<int>(n.step / bar_steps);
      if (bar < 0 || bar >= bars_in_track) continue;
      // Four positions per sixteenth absorb small timing shifts: step 18.5 lies in bar 1 at 2.5 *
      // 4 = 10.
      const int at = static_cast<int>(std::lround((n.step - bar * bar_steps) * 4));
      bars[bar].push_back({static_cast<int>(i), at, stroke(i, n)});
    }
  }
  // Prints are compared element by element, so without sorting the same hits stored in another
  // order would look like a different bar.
  for (Bar_print& b : bars) std::sort(b.begin(), b.end());
  return bars;
}

double bar_seconds() {
  return bar_steps * seconds_per_step;
}

std::string clock(double seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%04.1f", static_cast<int>(seconds / 60),
                std::fmod(seconds, 60.0));
  return text;
}

// The notes of a tune part that start in a bar: "A4 3, C5 3, -2, E5 2" (sixteenths; a dash for a
// rest), with "~" before a note that glides in.
std::string tune_in_bar(const std::vector<Note>& notes, int bar) {
  // The bar is half-open, so a note on the bar line belongs to the later bar. Rests come out right
  // only if the notes are in step order.
  const double from = bar * bar_steps, to = from + bar_steps;
  std::string text;
  double at = from;
  for (const Note& n : notes) {
    if (n.step < from || n.step >= to) continue;
    // Gaps shorter than half a sixteenth are left out as articulation, not rests.
    if (n.step - at >= 0.5)
      text += "-" + std::to_string(static_cast<int>(std::lround(n.step - at))) + ", ";
    char length[16];
    // Lengths are rounded to halves, and %g drops needless zeros: 2.8 prints as 3, 1.3 as 1.5.
    std::snprintf(length, sizeof length, "%g", std::round(n.length * 2) / 2);
    text += (n.slide_from > 0 ? "~" : "") + note_name(n.pitch) + " " + length + ", ";
    // The maximum keeps the end of a long note when a shorter one overlaps it, so no false rest
    // follows.
    at = std::max(at, n.step + n.length);
  }
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text;
}

}  // namespace

Drum_bars count_drum_bars(const Score& score) {
  Drum_bars result;
  std::map<Bar_print, std::pair<int, int>> groups;  // uses, first bar
  const std::vector<Bar_print> prints = drum_prints(score);
  for (int bar = 0; bar < bars_in_track; ++bar) {
    if (prints[bar].empty()) continue;
    ++result.with_drums;
    // Bars are visited in ascending order and an existing entry is left untouched, so the stored
    // bar is the group's first.
    auto [it, fresh] = groups.try_emplace(prints[bar], 0, bar);
    ++it->second.first;
  }
  result.distinct = static_cast<int>(groups.size());
  for (const auto& [print, use] : groups) {
    // The map is ordered by print, not by time, so ties are settled explicitly in favour of the
    // earliest bar.
    if (use.first > result.most_used ||
        (use.first == result.most_used && use.second < result.most_used_first)) {
      result.most_used = use.first;
      result.most_used_first = use.second;
    }
  }
  return result;
}

// Marks bars instead of counting notes, so a bar where both parts play counts once.
int bars_with_topline(const Score& score) {
  std::vector<bool> bars(bars_in_track, false);
  for (Instrument i : tune_parts) {
    for (const Note& n : score[i]) {
      const int bar = static_cast<int>(n.step / bar_steps);
      if (bar >= 0 && bar < bars_in_track) bars[bar] = true;
    }
  }
  return static_cast<int>(std::count(bars.begin(), bars.end(), true));
}

void write_score(std::FILE* out, const Score& score) {
  std::fprintf(out,
               "lumatide: the score of the soundtrack\n\n"
               "%.0f BPM in 4/4, A minor. A bar is %.3f s, a pattern (4 bars) %.3f s; pattern p "
               "starts at demo_time p.\nNote lengths are in sixteenth notes; \"-n\" is a rest of n "
               "sixteenths, \"~\" a note that glides in from the one before.\n\n",
               tempo_bpm, bar_seconds(), seconds_per_pattern);
  std::fprintf(out, "Sections\n\n  %-7s %-7s %-34s %-10s %-24s %s\n", "pattern", "time", "picture",
               "chords", "lead", "counter-line");
  const std::vector<Section_summary> sections = section_summaries();
  for (const Section_summary& s : sections) {
    // Stopping here relies on the sections being in ascending order of start.
    if (s.from >= 54.5) break;
    std::fprintf(out, "  %-7.3f %-7s %-34s %-10s %-24s %s\n", s.from,
                 clock(s.from * seconds_per_pattern).c_str(), s.picture, s.progression, s.lead,
                 s.counter);
  }

  const std::vector<Bar_print> prints = drum_prints(score);
  std::map<Bar_print, int> groups;
  std::fprintf(out,
               "\nBars: number from 1, pattern, time, chord, the drum bar (a letter per distinct "
               "bar), the parts that start notes (with how many), the tune\n\n");
  size_t section = 0;
  for (int bar = 0; bar < bars_in_track; ++bar) {
    const double pattern = bar / 4.0;
    // A section starting inside a bar is announced before the next bar: a start at 2.1 appears at
    // pattern 2.25. The small tolerance absorbs rounding in the start values.
    while (section + 1 < sections.size() && sections[section + 1].from <= pattern + 1e-9) {
      ++section;
      std::fprintf(out, "  -- %s (pattern %g)\n", sections[section].picture,
                   sections[section].from);
    }
    // The loop above only announces sections it advances to, so the first needs its own line. The
    // section list must not be empty.
    if (bar == 0) std::fprintf(out, "  -- %s (pattern 0)\n", sections[0].picture);
    std::string drum_id = "-";
    if (!prints[bar].empty()) {
      // A new print takes the number of groups so far as its id, so letters follow the order of
      // first appearance.
      auto [it, fresh] = groups.try_emplace(prints[bar], static_cast<int>(groups.size()));
      const int id = it->second;
      // Ids 0 to 25 give A to Z; after that 26 is a1, 51 is z1 and 52 is a2.
      drum_id = id < 26 ? std::string(1, static_cast<char>('A' + id))
                        : std::string(1, static_cast<char>('a' + (id - 26) % 26)) +
                              std::to_string((id - 26) / 26 + 1);
    }
    std::string parts;
    for (int i = 0; i < instrument_count; ++i) {
      int count = 0;
      for (const Note& n : score[i]) {
        if (n.step >= bar * bar_steps && n.step < (bar + 1) * bar_steps) ++count;
      }
      if (count == 0 || i == lead || i == counter) continue;
      parts += std::string(parts.empty() ? "" : " ") + instrument_name(static_cast<Instrument>(i)) +
               (count > 1 ? "x" + std::to_string(count) : "");
    }
    std::string tune;
    for (Instrument i : tune_parts) {
      const std::string line = tune_in_bar(score[i], bar);
      if (!line.empty()) tune += std::string(instrument_name(i)) + ": " + line;
    }
    // The chord is looked up slightly after the bar line, so the query does not sit exactly on a
    // boundary.
    std::fprintf(out, "  %3d %6.2f %7s  %-3s %-4s %s%s%s\n", bar + 1, pattern,
                 clock(pattern * seconds_per_pattern).c_str(), chord_name(chord_at(pattern + 1e-6)),
                 drum_id.c_str(), parts.c_str(), tune.empty() ? "" : " | ", tune.c_str());
  }

  const Drum_bars d = count_drum_bars(score);
  std::fprintf(out,
               "\nDrum bars: %d bars with drums, %d distinct, the most used %d times (first in "
               "bar %d).\nBars with a tune (lead or counter-line starting a note): %d of %d.\n",
               d.with_drums, d.distinct, d.most_used, d.most_used_first + 1,
               bars_with_topline(score), bars_in_track);
}
