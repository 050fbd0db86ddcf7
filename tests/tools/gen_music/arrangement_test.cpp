// The arrangement against the picture: drum hits where the picture flashes, silence of the
// drums where it rests, and the generator's event list on the 139 BPM grid; and as a producer
// would read its score: a tune in most bars, drums that keep changing, the arpeggio out of the
// tune's way, the layers that mark the payoff, a last hit, and the score written out.
#include "arrangement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dsp.h"
#include "score.h"

namespace {

const Score& full_score() {
  static const Score score = compose(54.5);
  return score;
}

std::set<double> starts(std::initializer_list<Instrument> instruments) {
  std::set<double> s;
  for (Instrument i : instruments) {
    for (const Note& n : full_score()[i]) s.insert(n.step);
  }
  return s;
}

struct Range {
  double from, to;  // patterns
};

// Where the picture flashes on beats 2 and 4 (scenes from the frame tunnel to the exploding
// mesh, and from the frame corridor to the zoom glow), a clap, rim shot or snare sounds.
TEST(Arrangement, BackbeatUnderEveryFlash) {
  const std::set<double> hits = starts({clap, rim, snare});
  for (Range r : {Range{10, 22}, Range{40, 52}}) {
    for (double step = r.from * 64; step < r.to * 64; step += 16) {
      EXPECT_TRUE(hits.count(step + 4)) << "beat 2 at pattern " << (step + 4) / 64;
      EXPECT_TRUE(hits.count(step + 12)) << "beat 4 at pattern " << (step + 12) / 64;
    }
  }
}

// The cube shell flashes on every beat, then every eighth, then every sixteenth: the snare
// roll follows it exactly; the second build does the same before the drop at 34.
TEST(Arrangement, RollsFollowTheAcceleratingFlashes) {
  const std::set<double> snares = starts({snare});
  struct Segment {
    double from, to, every;  // patterns, patterns, steps
  };
  for (Segment s : {Segment{8, 9, 4}, Segment{9, 9.875, 2}, Segment{9.875, 10, 1},
                    Segment{32, 33, 4}, Segment{33, 33.875, 2}, Segment{33.875, 34, 1}}) {
    for (double step = s.from * 64; step < s.to * 64; step += s.every) {
      EXPECT_TRUE(snares.count(step)) << "snare at pattern " << step / 64;
      if (s.every > 1) {
        EXPECT_FALSE(snares.count(step + 1)) << "pattern " << (step + 1) / 64;
      }
    }
  }
}

// The titles before the drop, the greetings breakdown and the finale have no beat.
TEST(Arrangement, NoBeatWhereThePictureRests) {
  for (Instrument i : {kick, clap, rim, hat, open_hat}) {
    for (const Note& n : full_score()[i]) {
      const double p = n.step / 64;
      EXPECT_FALSE(p < 2 || (p >= 22 && p < 32) || p >= 52)
          << instrument_name(i) << " at pattern " << p;
    }
  }
}

// Four to the floor through the full-energy stretch 34 to 52, except the lead-in 43.5 to 44.
TEST(Arrangement, KickOnEveryBeatOfTheMainStretch) {
  const std::set<double> kicks = starts({kick});
  for (double step = 34 * 64; step < 52 * 64; step += 4) {
    const double p = step / 64;
    EXPECT_EQ(kicks.count(step) == 1, p < 43.5 || p >= 44) << "pattern " << p;
  }
}

// Every hard cut of the picture is hit with a crash and an impact on its first sample.
TEST(Arrangement, CutsAreHitWithCrashAndImpact) {
  const std::set<double> crashes = starts({crash}), booms = starts({boom});
  for (double cut : cut_patterns) {
    EXPECT_TRUE(crashes.count(cut * 64)) << "crash at pattern " << cut;
    EXPECT_TRUE(booms.count(cut * 64)) << "impact at pattern " << cut;
  }
  // The white flash at 20 is followed by a burst on beat 4 of each of the next seven bars.
  const std::set<double> bursts = starts({burst});
  for (int k = 0; k < 7; ++k) EXPECT_TRUE(bursts.count(20 * 64 + 12 + 16 * k)) << "bar " << k;
}

// Nothing starts once the music has faded, and every note is playable.
TEST(Arrangement, NotesAreWellFormedAndEndWithTheFade) {
  for (int i = 0; i < instrument_count; ++i) {
    const std::vector<Note>& notes = full_score()[i];
    for (size_t k = 0; k < notes.size(); ++k) {
      const Note& n = notes[k];
      ASSERT_GE(n.step, 0.0);
      ASSERT_LT(n.step, fade_end_pattern * 64) << instrument_name(Instrument(i));
      ASSERT_GT(n.length, 0.0);
      ASSERT_GT(n.velocity, 0.0f);
      ASSERT_LE(n.velocity, 1.0f);
      ASSERT_GE(n.tone, 0.0f);
      ASSERT_LE(n.tone, 1.0f);
      if (k) {
        ASSERT_LE(notes[k - 1].step, n.step) << "unsorted " << instrument_name(Instrument(i));
      }
    }
  }
  EXPECT_GT(full_score()[lead].size(), 100u);
  EXPECT_GT(full_score()[bass].size(), 1000u);
}

// Everything pitched is in A minor (natural, plus the G sharp of the E major chord, the
// harmonic-minor dominant); a G sharp sounds only while that chord does, and the lead plays one
// note at a time.
TEST(Arrangement, PitchesStayInTheKey) {
  constexpr bool a_minor[12] = {true,  false, true, false, true,  true,   // C . D . E F
                                false, true,  true, true,  false, true};  // . G G# A . B
  for (Instrument i : {bass, pad, stab, arp, ratchet, lead, lead_double, bell, counter}) {
    for (const Note& n : full_score()[i]) {
      const int pitch_class = static_cast<int>(n.pitch) % 12;
      ASSERT_EQ(n.pitch, std::floor(n.pitch));
      EXPECT_TRUE(a_minor[pitch_class])
          << instrument_name(i) << " " << n.pitch << " at pattern " << n.step / 64;
      if (pitch_class == 8) {
        EXPECT_EQ(chord_at(n.step / 64).tones[0] % 12, 8)
            << "G sharp without the E major chord: " << instrument_name(i) << " at pattern "
            << n.step / 64;
      }
    }
  }
  const std::vector<Note>& melody = full_score()[lead];
  for (size_t k = 1; k < melody.size(); ++k) {
    EXPECT_LE(melody[k - 1].step + melody[k - 1].length, melody[k].step + 1e-9)
        << "overlap at pattern " << melody[k].step / 64;
  }
}

bool chord_tone(const Chord& chord, int pitch) {
  if ((pitch - chord.root) % 12 == 0) return true;
  for (int t : chord.tones) {
    if ((pitch - t) % 12 == 0) return true;
  }
  return false;
}

// The lead, its harmony and the counter-line sit on the harmony: every note they start on the
// first beat of a bar is a tone of that bar's chord.
TEST(Arrangement, LeadStartsEachBarOnAChordTone) {
  for (Instrument i : {lead, lead_double, counter}) {
    int checked = 0;
    for (const Note& n : full_score()[i]) {
      if (std::fmod(n.step, 16.0) != 0.0) continue;
      ++checked;
      EXPECT_TRUE(chord_tone(chord_at(n.step / 64), static_cast<int>(n.pitch)))
          << instrument_name(i) << " " << n.pitch << " at pattern " << n.step / 64;
    }
    EXPECT_GT(checked, 20) << instrument_name(i);
  }
}

// The hook develops instead of repeating: the lead's two-pattern phrases (pitches and rhythm
// relative to their start) come in at least seven forms, none played more than twice, and the
// last note of the piece is a long A.
TEST(Arrangement, HookDevelopsAndEndsOnA) {
  std::map<std::vector<std::array<double, 3>>, int> phrases;
  std::map<int64_t, std::vector<std::array<double, 3>>> by_start;
  for (const Note& n : full_score()[lead]) {
    const int64_t start = static_cast<int64_t>(n.step / 128) * 128;
    by_start[start].push_back({n.step - start, n.length, n.pitch});
  }
  for (const auto& [start, phrase] : by_start) ++phrases[phrase];
  EXPECT_GE(phrases.size(), 7u);
  for (const auto& [phrase, count] : phrases) {
    EXPECT_LE(count, 2) << "a phrase of " << phrase.size() << " notes";
  }
  const Note& last = full_score()[lead].back();
  EXPECT_EQ(static_cast<int>(last.pitch) % 12, 9);
  EXPECT_GE(last.length, 16.0);
  EXPECT_EQ(chord_at(53.9).root % 12, 9) << "the last chord is A minor";
}

// The harmony moves: no eight-bar progression covers more than 30 % of the patterns, and
// the E major dominant sounds in at least a third of them, so the track cadences in A minor.
TEST(Arrangement, NoSingleLoopAndCadencesOnE) {
  std::map<std::vector<int>, int> progressions;
  int with_dominant = 0, patterns = 0;
  for (int p = 0; p + 2 <= 54; p += 2) {
    std::vector<int> roots;
    bool dominant = false;
    for (int bar = 0; bar < 8; ++bar) {
      const Chord c = chord_at(p + bar / 4.0);
      roots.push_back(c.root * 1000 + c.tones[0]);
      dominant = dominant || c.tones[0] % 12 == 8;
    }
    ++progressions[roots];
    with_dominant += dominant ? 2 : 0;
    patterns += 2;
  }
  for (const auto& [roots, count] : progressions) EXPECT_LE(2 * count, 0.3 * patterns);
  EXPECT_GE(3 * with_dominant, patterns);
}

// Bars (from 0) in which a note of one of `instruments` sounds.
std::set<int> bars_sounding(std::initializer_list<Instrument> instruments) {
  std::set<int> bars;
  for (Instrument i : instruments) {
    for (const Note& n : full_score()[i]) {
      for (int bar = static_cast<int>(n.step / 16); bar * 16 < n.step + n.length; ++bar) {
        bars.insert(bar);
      }
    }
  }
  return bars;
}

// A tune (the lead or the counter-line) plays in at least 60 % of the 218 bars, in every bar of
// the breakdown's first four patterns, and the beat never runs more than two patterns without
// one.
TEST(Arrangement, TuneInMostBarsAndNeverLongAway) {
  const std::set<int> tune = bars_sounding({lead, counter});
  EXPECT_GE(bars_with_topline(full_score()), 131);
  EXPECT_GE(tune.size(), 131u);
  for (int bar = 22 * 4; bar < 26 * 4; ++bar) EXPECT_TRUE(tune.count(bar)) << "bar " << bar;
  const std::set<int> beat = bars_sounding({kick});
  int run = 0;
  for (int bar = 0; bar < 218; ++bar) {
    run = beat.count(bar) && !tune.count(bar) ? run + 1 : 0;
    EXPECT_LE(run, 8) << "beat without a tune up to pattern " << bar / 4.0;
  }
}

// The drums change from bar to bar: at least 60 different bars (which drum plays where, and
// how), none used more than 12 times.
TEST(Arrangement, DrumBarsKeepChanging) {
  const Drum_bars d = count_drum_bars(full_score());
  EXPECT_GT(d.with_drums, 150);
  EXPECT_GE(d.distinct, 60);
  EXPECT_LE(d.most_used, 12) << "bar " << d.most_used_first;
}

// Wherever the lead plays over a beat, the arpeggio keeps out of its octave: an octave under it
// on the whole (the lead's notes 10 semitones or more above the arpeggio's on average), and at
// least a fifth under it in every bar, however low the tune dips.
TEST(Arrangement, ArpeggioKeepsUnderTheLead) {
  std::map<int, std::vector<double>> lead_pitches, arp_pitches;
  for (const Note& n : full_score()[lead]) {
    lead_pitches[static_cast<int>(n.step / 16)].push_back(n.pitch);
  }
  for (const Note& n : full_score()[arp]) {
    arp_pitches[static_cast<int>(n.step / 16)].push_back(n.pitch);
  }
  const std::set<int> beat = bars_sounding({kick});
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
  };
  std::vector<double> gaps;
  for (const auto& [bar, pitches] : lead_pitches) {
    if (!beat.count(bar) || !arp_pitches.count(bar)) continue;
    const double p = bar / 4.0;
    if ((p >= 32 && p < 34) || (p >= 19 && p < 20)) continue;  // builds: the arpeggio climbs
    gaps.push_back(mean(pitches) - mean(arp_pitches[bar]));
    EXPECT_GE(gaps.back(), 7.0) << "pattern " << p;
  }
  ASSERT_GT(gaps.size(), 50u);
  EXPECT_GE(mean(gaps), 10.0);
}

// The payoff after the breakdown: hand drums join at 34 and a tambourine at 44, neither earlier,
// and the lead, its double, the ride and the snare carry on through every bar of 34 to 38.
TEST(Arrangement, NewLayersMarkThePayoff) {
  ASSERT_FALSE(full_score()[conga].empty());
  ASSERT_FALSE(full_score()[tambourine].empty());
  EXPECT_GE(full_score()[conga].front().step, 34 * 64.0);
  EXPECT_LT(full_score()[conga].front().step, 34 * 64.0 + 4) << "in the first beat of 34";
  EXPECT_GE(full_score()[tambourine].front().step, 44 * 64.0);
  EXPECT_LT(full_score()[tambourine].front().step, 44 * 64.0 + 4) << "in the first beat of 44";
  for (Instrument i : {lead, lead_double, ride, snare}) {
    const std::set<int> bars = bars_sounding({i});
    for (int bar = 34 * 4; bar < 38 * 4; ++bar) {
      EXPECT_TRUE(bars.count(bar)) << instrument_name(i) << " at pattern " << bar / 4.0;
    }
  }
}

// The finale resolves: as the picture starts to fade (54), the wave's plucks and tone have
// stopped and a last hit sounds, an impact, a crash and bells on the A minor chord.
TEST(Arrangement, EndsOnAHitInAMinor) {
  const double hit = fade_start_pattern * 64;
  EXPECT_TRUE(starts({boom}).count(hit));
  EXPECT_TRUE(starts({crash}).count(hit));
  std::set<int> chord;
  for (const Note& n : full_score()[bell]) {
    if (n.step == hit) chord.insert(static_cast<int>(n.pitch) % 12);
  }
  EXPECT_EQ(chord, (std::set<int>{0, 4, 9}));
  for (Instrument i : {ratchet, sweep}) {
    for (const Note& n : full_score()[i])
      EXPECT_LE(n.step + n.length, hit + 1e-9) << instrument_name(i);
  }
}

// The score as text: the sections, a line for each of the 218 bars with its chord and the
// lead's notes, and the counts at the end.
TEST(Score, WritesSectionsBarsAndTheTune) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  ASSERT_NE(f, nullptr);
  write_score(f, full_score());
  std::fclose(f);
  const std::string score(text, size);
  std::free(text);
  EXPECT_NE(score.find("Sections"), std::string::npos);
  EXPECT_NE(score.find("hook exposed"), std::string::npos);
  EXPECT_NE(score.find("    1   0.00  0:00.0  Am"), std::string::npos);
  EXPECT_NE(score.find("  218  54.25"), std::string::npos);
  EXPECT_NE(score.find("lead: A4 3, C5 3, E5 2, A5 3"), std::string::npos) << "the hook at 4";
  EXPECT_NE(score.find("Drum bars: "), std::string::npos);
  EXPECT_NE(score.find("Bars with a tune"), std::string::npos);
}

// A shorter score is the start of the full one.
TEST(Arrangement, ShortScoreIsAPrefix) {
  const Score part = compose(3.0);
  for (int i = 0; i < instrument_count; ++i) {
    ASSERT_LE(part[i].size(), full_score()[i].size());
    for (size_t k = 0; k < part[i].size(); ++k) {
      EXPECT_EQ(part[i][k].step, full_score()[i][k].step);
      EXPECT_EQ(part[i][k].pitch, full_score()[i][k].pitch);
    }
  }
}

struct Event {
  std::string instrument;
  long long sample;
  double step;
  double velocity;
};

std::vector<Event> read_events() {
  std::ifstream in(MUSIC_EVENTS_FILE);
  std::vector<Event> events;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Event e;
    fields >> e.instrument >> e.sample >> e.step >> e.velocity;
    events.push_back(e);
  }
  return events;
}

// The event list written with the soundtrack: full kicks fall within 20 ms of k * 60/139 s (the
// soft pickup kicks of the drum variations on a sixteenth of that grid), claps and rim shots on
// beats 2 and 4 of their bar.
TEST(EventList, DrumsSitOnTheBeatGrid) {
  const std::vector<Event> events = read_events();
  ASSERT_FALSE(events.empty()) << MUSIC_EVENTS_FILE;
  std::map<std::string, int> counts;
  const double beat = 60.0 / 139.0;
  int pickups = 0;
  for (const Event& e : events) {
    ++counts[e.instrument];
    const double seconds = e.sample / 44100.0;
    const bool pickup = e.instrument == "kick" && e.velocity < 0.9;
    pickups += pickup;
    const double grid = pickup ? beat / 4 : beat;
    const double k = std::round(seconds / grid);
    if (e.instrument == "kick" || e.instrument == "clap" || e.instrument == "rim") {
      EXPECT_LT(std::fabs(seconds - k * grid), 0.020) << e.instrument << " at " << seconds;
      EXPECT_LE(std::fabs(seconds - k * grid), 1.0 / 44100) << "rounded to the nearest sample";
    }
    if (e.instrument == "clap" || e.instrument == "rim") {
      EXPECT_EQ(static_cast<long long>(k) % 2, 1)
          << e.instrument << " off the backbeat at " << seconds;
    }
  }
  EXPECT_EQ(counts["kick"], static_cast<int>(full_score()[kick].size()));
  EXPECT_GT(counts["kick"], 500);
  EXPECT_LT(pickups, counts["kick"] / 10) << "the pickups are ornaments, not the beat";
  EXPECT_GT(counts["clap"], 200);
}

}  // namespace
