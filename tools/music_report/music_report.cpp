// music_report: measures a soundtrack from its audio alone and prints the tables of
// docs/music.md (Markdown): the whole file's levels, per section of the picture the loudness,
// onset density, side against mid, key and octave-band balance; from solo renders of the
// instruments (gen_music --stems DIR) each part's level and the bass's harmonics; and the offset
// of every cue from the picture event it belongs to.
//
//   music_report TRACK.mp3 [--stems DIR]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "analysis.h"
#include "host/timeline.h"
#include "loudness.h"

namespace {

// The sections of the picture (demo_time patterns) and what it shows there.
struct Section {
  double from, to;
  const char* picture;
};

// The sections run in order and without gaps from pattern 0 to 54. The row's index ties the tables
// together: section_spectra, layers, names and mix_sections are all read with the same i, so a row
// added or moved here shifts them together.
constexpr Section sections[] = {
    {0, 2, "titles"},
    {2, 4, "the drop"},
    {4, 7.5, "captions"},
    {7.5, 8, "fade to black"},
    {8, 10, "cube shell: build"},
    {10, 11.5, "frame tunnel"},
    {11.5, 12, "lead-in"},
    {12, 14, "fog lattice: cut"},
    {14, 16, "spiked mesh"},
    {16, 18, "icosahedron"},
    {18, 19, "depth warp"},
    {19, 20, "depth warp: build"},
    {20, 22, "exploding mesh: white flash"},
    {22, 26, "greetings: breakdown"},
    {26, 32, "greetings: names"},
    {32, 34, "crossfade: build"},
    {34, 36, "glow tumble: cut"},
    {36, 38, "wobble backdrop"},
    {38, 40, "tube"},
    {40, 42, "frame corridor"},
    {42, 43.5, "needle swarm"},
    {43.5, 44, "lead-in"},
    {44, 46, "jelly blob: cut"},
    {46, 48, "jelly blob"},
    {48, 50, "cube swarm"},
    {50, 52, "zoom glow"},
    {52, 54, "finale"},
};

// Band centres in Hz. band_table takes each band from c / sqrt(2) to c * sqrt(2), so neighbouring
// bands meet without overlapping: the one at 1000 covers about 707 to 1414 Hz.
constexpr double octave_centres[] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

double seconds_of(double pattern) {
  return pattern / patterns_per_second;
}

// For ratios of power or energy, hence the factor 10; amplitudes elsewhere use 20. The floor turns
// a ratio of zero into -300 dB instead of minus infinity.
double db(double ratio) {
  return 10.0 * std::log10(std::max(ratio, 1e-30));
}

// Loudness range after EBU Tech 3342: the spread between the 10th and 95th percentiles of the
// short-term loudness, gated at -70 LUFS and 20 LU below the gated mean.
double loudness_range(const Audio& a) {
  // A tenth of a second between readings, so index 30 below stands for three seconds into the
  // track.
  const size_t hop = static_cast<size_t>(a.rate / 10);
  const std::vector<double> st = short_term_loudness(a.left.data(), a.right.data(), a.left.size(),
                                                     static_cast<int>(a.rate), hop);
  std::vector<double> kept;
  double energy = 0;
  for (size_t i = 30; i < st.size(); ++i) {  // full 3 s windows only
    if (st[i] > -70) {
      kept.push_back(st[i]);
      // The mean is taken over energies, not over decibels: readings of -10 and -20 average to
      // 0.055, which is -12.6, and the gate then lies at -32.6.
      energy += std::pow(10.0, st[i] / 10.0);
    }
  }
  // A track that is silent or shorter than the first full window has nothing to rank and reports a
  // range of 0.
  if (kept.empty()) return 0;
  const double gate = 10.0 * std::log10(energy / kept.size()) - 20.0;
  std::vector<double> v;
  for (double l : kept) {
    // The loudest kept reading is never below the mean, so it passes a gate 20 LU under it. That
    // keeps v from being empty, which the size minus one below depends on.
    if (l > gate) v.push_back(l);
  }
  std::sort(v.begin(), v.end());
  // The positions are cut down to whole indices without interpolation: with 11 readings the result
  // is v[9] minus v[1].
  return v[static_cast<size_t>(0.95 * (v.size() - 1))] -
         v[static_cast<size_t>(0.10 * (v.size() - 1))];
}

// Pearson correlation of left and right below `cutoff` Hz (0: the full band), from the spectrum.
double correlation(const Spectrum& s, double cutoff) {
  // With no cutoff the upper limit is simply far above any audio frequency, so that the whole
  // spectrum from 20 Hz upwards counts.
  const double high = cutoff > 0 ? cutoff : 1e9;
  const double m = band_power(s.mid, s.bin_hz, 20, high),
               d = band_power(s.side, s.bin_hz, 20, high);
  // Gives 1 when there is no side energy, 0 when mid and side are equally strong and -1 when only
  // the side sounds.
  return (m - d) / (m + d);
}

void whole_file(const Audio& a) {
  const size_t n = a.left.size();
  const double lufs = stretch_lufs(a, 0, a.seconds());
  // The louder channel decides. The result stays in decibels because the peak to loudness ratio
  // below is a plain subtraction from it.
  const double tp =
      20 * std::log10(std::max(true_peak(a.left.data(), n), true_peak(a.right.data(), n)));
  float peak = 0;
  double dc_l = 0, dc_r = 0;
  for (size_t i = 0; i < n; ++i) {
    peak = std::max({peak, std::fabs(a.left[i]), std::fabs(a.right[i])});
    dc_l += a.left[i];
    dc_r += a.right[i];
  }
  const Spectrum s = average_spectrum(a, 0, a.seconds(), 8192);
  std::printf("#### The whole file\n\n| | |\n|---|---|\n");
  std::printf("| length | %zu samples (%.3f s) at %ld Hz |\n", n, a.seconds(), a.rate);
  std::printf("| integrated loudness | %.1f LUFS |\n", lufs);
  std::printf("| loudness range (EBU Tech 3342) | %.1f LU |\n", loudness_range(a));
  std::printf("| true peak, sample peak | %.1f dBTP, %.1f dBFS |\n", tp, 20 * std::log10(peak));
  std::printf("| peak to loudness ratio | %.1f dB |\n", tp - lufs);
  std::printf("| DC, left and right | %.1e, %.1e |\n", dc_l / n, dc_r / n);
  std::printf("| left-right correlation: whole band, below 120 Hz | %.2f, %.3f |\n",
              correlation(s, 0), correlation(s, 120));
  // The low end in mono: each second's correlation below 150 Hz, where the band sounds.
  const std::vector<Window_correlation> windows = low_band_correlation(a, 150, 1.0);
  int counted = 0, under = 0;
  // Starts at 2, above any possible correlation, so the first window that counts always replaces
  // it.
  Window_correlation lowest{0, 2, 0};
  for (const Window_correlation& w : windows) {
    // In a nearly silent window the correlation says little about the mix, so such windows count
    // neither towards the lowest value nor towards the total.
    if (w.level_db < -50) continue;
    ++counted;
    under += w.correlation < 0.9;
    if (w.correlation < lowest.correlation) lowest = w;
  }
  std::printf(
      "| below 150 Hz per 1 s window above -50 dBFS: lowest correlation, windows under 0.9 | "
      "%.3f (%.0f s), %d of %d |\n",
      lowest.correlation, lowest.from, under, counted);
}

// Each section's spectrum, taken once for the section and band tables.
std::vector<Spectrum> section_spectra(const Audio& a) {
  // Filled in the order of sections; section_table and band_table rely on spectra[i] belonging to
  // sections[i].
  std::vector<Spectrum> spectra;
  for (const Section& sec : sections) {
    spectra.push_back(average_spectrum(a, seconds_of(sec.from), seconds_of(sec.to), 8192));
  }
  return spectra;
}

// Needs ascending times and from no later than to. The range includes from and excludes to, so an
// onset exactly on a boundary belongs to the later section alone and is not counted twice.
size_t count_between(const std::vector<double>& times, double from, double to) {
  return static_cast<size_t>(std::lower_bound(times.begin(), times.end(), to) -
                             std::lower_bound(times.begin(), times.end(), from));
}

void section_table(const Audio& a, const std::vector<Spectrum>& spectra) {
  // Onsets are found once over the whole track and then counted per section, so a section's edge
  // does not act as the start of a new signal for the detector.
  const std::vector<double> all_onsets = onsets(a);
  std::printf(
      "\n#### Sections: loudness, onsets, side against mid (dB) per band, key (correlation)\n\n"
      "| patterns | picture | LUFS | onsets/s | side/mid <120 Hz | 120-2k | 2k-8k | >8k | key |\n"
      "|---|---|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < std::size(sections); ++i) {
    const Section& sec = sections[i];
    const Spectrum& s = spectra[i];
    const double from = seconds_of(sec.from), to = seconds_of(sec.to);
    // Below zero the mid is the stronger: -10 means that the side holds a tenth of the mid's
    // energy in that band.
    auto side_mid = [&](double lo, double hi) {
      return db(band_power(s.side, s.bin_hz, lo, hi) / band_power(s.mid, s.bin_hz, lo, hi));
    };
    const Key key = estimate_key(s);
    std::printf("| %g-%g | %s | %.1f | %.1f | %.0f | %.0f | %.0f | %.0f | %s (%.2f) |\n", sec.from,
                sec.to, sec.picture, stretch_lufs(a, from, to),
                static_cast<double>(count_between(all_onsets, from, to)) / (to - from),
                side_mid(20, 120), side_mid(120, 2000), side_mid(2000, 8000), side_mid(8000, 20000),
                key.name().c_str(), key.correlation);
  }
}

void band_table(const std::vector<Spectrum>& spectra) {
  std::printf("\n#### Octave bands: energy against the section's total (dB)\n\n| patterns |");
  for (double c : octave_centres) {
    if (c < 1000) {
      std::printf(" %g |", c);
    } else {
      std::printf(" %gk |", c / 1000);
    }
  }
  std::printf("\n|---|");
  for (size_t i = 0; i < std::size(octave_centres); ++i) std::printf("---|");
  std::printf("\n");
  for (size_t i = 0; i < std::size(sections); ++i) {
    const Spectrum& s = spectra[i];
    // Mid and side are added so that wide sounds count as well as centred ones.
    auto energy = [&](double lo, double hi) {
      return band_power(s.mid, s.bin_hz, lo, hi) + band_power(s.side, s.bin_hz, lo, hi);
    };
    // Each section is compared with its own total, so the rows show balance and not loudness: a
    // quiet section and a loud one with the same spectrum give the same figures.
    const double total = energy(20, 22050);
    std::printf("| %g-%g |", sections[i].from, sections[i].to);
    for (double c : octave_centres)
      std::printf(" %.1f |", db(energy(c / std::sqrt(2.0), c * std::sqrt(2.0)) / total));
    std::printf("\n");
  }
}

// A signal's K-weighted channels, for levels of stretches shorter than a loudness block.
struct Weighted {
  // Both channels are filtered once over the whole signal. A stretch of 50 ms then reads samples
  // whose filter has long been running, where filtering the stretch by itself would begin with the
  // filter settling.
  std::vector<float> left, right;
  explicit Weighted(const Audio& a)
      : left(k_weighted(a.left.data(), a.left.size(), static_cast<int>(a.rate))),
        right(k_weighted(a.right.data(), a.right.size(), static_cast<int>(a.rate))) {}
  // K-weighted level in LUFS units of [from, to) samples.
  double level(size_t from, size_t to) const {
    double sum = 0;
    // Samples past the end are left out of the sum but still count in the divisor below, so a
    // stretch running over the end is measured as if silence followed.
    for (size_t i = from; i < to && i < left.size(); ++i) {
      sum += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    }
    // The two channels' mean squares are added and offset as in ITU-R BS.1770: 0.01 in each gives
    // 0.02, or -17.0, and so -17.7. An empty or silent stretch gives minus infinity, which
    // measure_part tests for with isfinite.
    return to > from && sum > 0 ? -0.691 + 10.0 * std::log10(sum / (to - from))
                                : -std::numeric_limits<double>::infinity();
  }
};

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is returned: 1, 2, 3, 4 gives 3. No values give minus infinity.
double median_of(std::vector<double> v) {
  if (v.empty()) return -std::numeric_limits<double>::infinity();
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The parts a listener follows as the tune, and the drum kit, by stem name.
constexpr const char* topline_parts[] = {"lead", "lead_double", "counter"};
// A name here must equal the WAV file's name without its extension. Being listed is what gives a
// part its slots, and so its place in the table of drum bars.
constexpr const char* drum_parts[] = {"kick",   "clap", "rim", "snare", "hat",       "open_hat",
                                      "shaker", "ride", "tom", "conga", "tambourine"};
// Four bars make a pattern, which is why pattern numbers are multiplied or divided by 4 wherever
// bars are counted.
constexpr double bar_seconds = 0.25 / patterns_per_second;
constexpr int slots_per_bar = 32;

// N is deduced from the array passed in, so lists of different lengths need no separate count.
template <size_t N>
bool is_one_of(const std::string& name, const char* const (&list)[N]) {
  for (const char* n : list) {
    if (name == n) return true;
  }
  return false;
}

// Stretches measured on every part besides the sections: the hook's statements and the
// full-energy stretch.
struct Stretch {
  double from, to;
};
// Used by position: the first three become rows of the foreground table and index 4 is main_focus
// in stems_table. The stretches may overlap, but changing their order changes what those tables
// show.
constexpr Stretch focus_stretches[] = {{4, 6}, {34, 36}, {44, 48}, {34, 38}, {34, 52}};

// What the report keeps of one part's solo render (the audio itself is let go at once).
struct Part {
  std::string name;
  Loudness_track loudness;
  std::vector<Spectrum> section_spectra, focus_spectra;
  std::vector<double> slots;  // drum parts only
  // Despite its name the first peak covers the stretch the part was measured over, which is the
  // whole track when main_stretch is false.
  float peak_34_52 = 0, peak_track = 0;
  // The hit figures are medians over the part's onsets. main_level is the part's loudness less the
  // mix's and is filled in only when main_stretch is true; otherwise the table prints a dash.
  double hit_level = 0, hit_against = 0, main_level = 0, band_40_120 = 0;
  bool main_stretch = false;
};

Part measure_part(const Audio& stem, const std::string& name, const Audio& mix,
                  const Weighted& mix_weighted) {
  // The values are matched to the members by position, so a member added to Part or moved within
  // it has to be added or moved here too.
  Part p{name, Loudness_track(stem), {}, {}, {}, 0, 0, 0, 0, 0, 0, false};
  for (const Section& sec : sections) {
    p.section_spectra.push_back(
        average_spectrum(stem, seconds_of(sec.from), seconds_of(sec.to), 8192));
  }
  for (Stretch f : focus_stretches) {
    p.focus_spectra.push_back(average_spectrum(stem, seconds_of(f.from), seconds_of(f.to), 8192));
  }
  if (is_one_of(name, drum_parts)) {
    // The number of bars and of slots must match what stems_table hands to group_bars, which
    // compares all drum parts bar by bar.
    p.slots = slot_levels(stem, bar_seconds, static_cast<int>(timeline_end * 4), slots_per_bar);
  }
  // Levels and hits over the full-energy stretch 34-52, or over the whole track for a part that
  // does not play there (the bells, the bursts, the finale's ratchet and sweep).
  p.main_stretch = std::isfinite(stretch_lufs(stem, seconds_of(34), seconds_of(52)));
  const double from = p.main_stretch ? seconds_of(34) : 0.0;
  const double to = p.main_stretch ? seconds_of(52) : stem.seconds();
  std::vector<double> hits = onsets(stem);
  // The onsets are ascending, so cutting off the front and then the back leaves those from the
  // start of the stretch up to, but not including, its end.
  hits.erase(hits.begin(), std::lower_bound(hits.begin(), hits.end(), from));
  hits.erase(std::lower_bound(hits.begin(), hits.end(), to), hits.end());
  // Each hit's 50 ms alone and against the whole mix at the same moment.
  const Weighted weighted(stem);
  std::vector<double> hit_levels, against;
  for (double t : hits) {
    const double l = weighted.level(stem.at(t), stem.at(t + 0.05));
    // A hit without any energy is left out of both lists, since one minus infinity would stand for
    // no real level and would pull the medians down.
    if (!std::isfinite(l)) continue;
    hit_levels.push_back(l);
    // The same moment is looked up in the mix, so a hit at -20 under a mix at -14 counts as -6.
    against.push_back(l - mix_weighted.level(mix.at(t), mix.at(t + 0.05)));
  }
  p.hit_level = median_of(hit_levels);
  p.hit_against = median_of(against);
  for (size_t i = 0; i < stem.left.size(); ++i) {
    const float m = std::max(std::fabs(stem.left[i]), std::fabs(stem.right[i]));
    p.peak_track = std::max(p.peak_track, m);
    if (i >= stem.at(from) && i < stem.at(to)) p.peak_34_52 = std::max(p.peak_34_52, m);
  }
  if (p.main_stretch) p.main_level = stretch_lufs(stem, from, to) - stretch_lufs(mix, from, to);
  const Spectrum s = average_spectrum(stem, from, to, 8192);
  p.band_40_120 = db(band_energy(s, 40, 120));
  return p;
}

// The pointer leads into the vector itself and holds only while parts is not changed; stems_table
// therefore looks parts up after all stems are loaded. A missing part gives null, which the cell
// functions print as a dash.
const Part* find_part(const std::vector<Part>& parts, const std::string& name) {
  for (const Part& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Energy of a band in one part against the sum over all parts (percent).
double band_share(const std::vector<Part>& parts, const std::string& name, bool focus, size_t i,
                  double lo, double hi) {
  // i counts focus_stretches when focus is set and sections otherwise. The total is the sum over
  // the solo renders and not the mix's own energy, so the shares of all parts add up to 100: 2 out
  // of 8 gives 25.
  double total = 0, own = 0;
  for (const Part& p : parts) {
    const double e = band_energy(focus ? p.focus_spectra[i] : p.section_spectra[i], lo, hi);
    total += e;
    if (p.name == name) own += e;
  }
  return total > 0 ? 100.0 * own / total : 0.0;
}

std::string level_cell(const Part* p, double from, double to, double mix_lufs) {
  if (!p) return "-";
  const double l = p->loudness.lufs(seconds_of(from), seconds_of(to));
  // A part that is silent or more than 60 LU under the mix shows a dash. Otherwise the difference
  // is printed: -20 in a mix at -14 becomes -6.0.
  if (!std::isfinite(l) || l < mix_lufs - 60) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", l - mix_lufs);
  return text;
}

std::string khz_cell(const Part* p, bool focus, size_t i, const Loudness_track& mix, double from,
                     double to) {
  if (!p) return "-";
  const double l = p->loudness.lufs(seconds_of(from), seconds_of(to));
  // The limit is tighter than in level_cell, because the roll-off of a part buried 30 LU under the
  // mix would describe a sound that is hardly heard. The bounds and i must name the same stretch.
  if (!std::isfinite(l) || l < mix.lufs(seconds_of(from), seconds_of(to)) - 30) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f",
                rolloff_hz(focus ? p->focus_spectra[i] : p->section_spectra[i]) / 1000);
  return text;
}

void stems_table(const Audio& mix, const std::string& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".wav") files.push_back(entry.path());
  }
  // A directory is listed in no particular order; sorting keeps the rows and the lists of names
  // the same from run to run.
  std::sort(files.begin(), files.end());
  // The mix is weighted and measured once here, since every stem is compared with it.
  const Weighted mix_weighted(mix);
  const Loudness_track mix_loudness(mix);
  Audio bass;
  std::vector<double> mix_sections;
  for (const Section& sec : sections) {
    mix_sections.push_back(stretch_lufs(mix, seconds_of(sec.from), seconds_of(sec.to)));
  }
  std::vector<int> layers(std::size(sections), 0);
  std::vector<std::string> names(std::size(sections));
  std::vector<Part> parts;
  for (const auto& path : files) {
    Audio stem = read_wav(path.string());
    if (!stem.ok) continue;
    const std::string name = path.stem().string();
    for (size_t i = 0; i < std::size(sections); ++i) {
      const double l = stretch_lufs(stem, seconds_of(sections[i].from), seconds_of(sections[i].to));
      // Silence is minus infinity and fails this comparison, so a part that does not play in a
      // section is not counted there.
      if (l > mix_sections[i] - 20.0) {
        ++layers[i];
        names[i] += (names[i].empty() ? "" : ", ") + name;
      }
    }
    parts.push_back(measure_part(stem, name, mix, mix_weighted));
    // The move empties stem, so it has to come after measure_part has read it. Only the bass keeps
    // its audio, for the table of harmonics at the end; the others are freed with each turn of the
    // loop.
    if (name == "bass") bass = std::move(stem);
  }

  std::printf(
      "\n#### Parts, from their solo renders\n\n"
      "| part | over | level against the mix (LU) | hit level (LUFS, 50 ms from each onset) | "
      "hit against the mix (dB) | peak over it (dBFS) | peak in the track (dBFS) | 40-120 Hz "
      "(dB) |\n|---|---|---|---|---|---|---|---|\n");
  for (const Part& p : parts) {
    char level[16] = "-";
    if (p.main_stretch) std::snprintf(level, sizeof level, "%.1f", p.main_level);
    std::printf("| %s | %s | %s | %.1f | %.1f | %.1f | %.1f | %.1f |\n", p.name.c_str(),
                p.main_stretch ? "34-52" : "track", level, p.hit_level, p.hit_against,
                20 * std::log10(std::max(p.peak_34_52, 1e-9f)),
                20 * std::log10(std::max(p.peak_track, 1e-9f)), p.band_40_120);
  }

  // The foreground: the tune against the beat and the arpeggio.
  const Part* lead = find_part(parts, "lead");
  const Part* arp = find_part(parts, "arp");
  const Part* kick = find_part(parts, "kick");
  std::printf(
      "\n#### The foreground: parts against the mix (K-weighted level over the stretch, LU)\n\n"
      "| patterns | lead | lead_double | counter | arp | kick | clap | bass | pad | lead - kick | "
      "lead - arp | lead's share of 1-5 kHz "
      "|\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  // Takes its bounds in patterns and converts them itself. focus and i are passed on to band_share
  // and must point at the spectrum of the same stretch.
  auto foreground_row = [&](double from, double to, bool focus, size_t i) {
    const double m = mix_loudness.lufs(seconds_of(from), seconds_of(to));
    auto level = [&](const Part* p) {
      return p ? p->loudness.lufs(seconds_of(from), seconds_of(to))
               : -std::numeric_limits<double>::infinity();
    };
    std::printf("| %g-%g |", from, to);
    for (const char* n : {"lead", "lead_double", "counter", "arp", "kick", "clap", "bass", "pad"}) {
      std::printf(" %s |", level_cell(find_part(parts, n), from, to, m).c_str());
    }
    auto difference = [](double a, double b) {
      char text[16] = "-";
      // Both levels must be above -70, so that a part which is missing or as good as silent gives
      // a dash and not a huge difference. A lead at -18 against a kick at -15 prints -3.0.
      if (std::isfinite(a) && std::isfinite(b) && a > -70 && b > -70) {
        std::snprintf(text, sizeof text, "%+.1f", a - b);
      }
      return std::string(text);
    };
    std::printf(" %s | %s | %.0f %% |\n", difference(level(lead), level(kick)).c_str(),
                difference(level(lead), level(arp)).c_str(),
                band_share(parts, "lead", focus, i, 1000, 5000));
  };
  for (size_t i = 0; i < 3; ++i) {
    foreground_row(focus_stretches[i].from, focus_stretches[i].to, true, i);
  }
  // Then every section where a tune plays.
  for (size_t i = 0; i < std::size(sections); ++i) {
    // These bounds are in seconds for the loudness test; the call below passes the section's own
    // patterns instead, because foreground_row converts them.
    const double from = seconds_of(sections[i].from), to = seconds_of(sections[i].to);
    bool tune = false;
    for (const Part& p : parts) {
      tune = tune || (is_one_of(p.name, topline_parts) &&
                      p.loudness.lufs(from, to) > mix_loudness.lufs(from, to) - 20);
    }
    if (tune) foreground_row(sections[i].from, sections[i].to, false, i);
  }

  // Brightness: where each synthesiser's energy ends, and who fills the top.
  std::printf(
      "\n#### Brightness per section: 95 %% roll-off (kHz) and shares of bands (%% of all "
      "parts)\n\n"
      "| patterns | lead | lead_double | counter | arp | stab | pad | lead's share of 5-10 kHz | "
      "clap's share of 2-5 kHz | of 10-20 kHz |\n|---|---|---|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < std::size(sections); ++i) {
    const double from = sections[i].from, to = sections[i].to;
    std::printf("| %g-%g |", from, to);
    for (const char* n : {"lead", "lead_double", "counter", "arp", "stab", "pad"}) {
      std::printf(" %s |", khz_cell(find_part(parts, n), false, i, mix_loudness, from, to).c_str());
    }
    std::printf(" %.0f | %.0f | %.0f |\n", band_share(parts, "lead", false, i, 5000, 10000),
                band_share(parts, "clap", false, i, 2000, 5000),
                band_share(parts, "clap", false, i, 10000, 20000));
  }
  std::printf(
      "\n#### Shares of each band over 34-52 (%% of all parts)\n\n"
      "| part | 40-150 Hz | 150-1k | 1-5k | 2-5k | 5-10k | 10-20k | roll-off (kHz) |\n"
      "|---|---|---|---|---|---|---|---|\n");
  // The index of the stretch 34 to 52 in focus_stretches.
  const size_t main_focus = 4;
  for (const Part& p : parts) {
    if (!p.main_stretch) continue;
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n", p.name.c_str(),
                band_share(parts, p.name, true, main_focus, 40, 150),
                band_share(parts, p.name, true, main_focus, 150, 1000),
                band_share(parts, p.name, true, main_focus, 1000, 5000),
                band_share(parts, p.name, true, main_focus, 2000, 5000),
                band_share(parts, p.name, true, main_focus, 5000, 10000),
                band_share(parts, p.name, true, main_focus, 10000, 20000),
                rolloff_hz(p.focus_spectra[main_focus]) / 1000);
  }

  // The topline, bar by bar: a bar has one when the tune's parts together sound within 12 LU of
  // the whole mix over it.
  const int bars = static_cast<int>(timeline_end * 4);
  std::vector<bool> topline(bars, false), beat(bars, false);
  int with_topline = 0, with_sound = 0;
  for (int bar = 0; bar < bars; ++bar) {
    const double from = bar * bar_seconds, to = from + bar_seconds;
    const double m = mix_loudness.lufs(from, to);
    // A silent or very quiet bar is not counted as sounding and keeps both flags false, so the
    // percentage below refers only to bars with music.
    if (!std::isfinite(m) || m < -60) continue;
    ++with_sound;
    double energy = 0;
    for (const Part& p : parts) {
      if (!is_one_of(p.name, topline_parts)) continue;
      const double l = p.loudness.lufs(from, to);
      // The tune's parts are added as energies, so several soft ones can carry a bar together: two
      // at -20 make -17, enough in a mix at -6 where the limit is -18, though neither would reach
      // it alone.
      if (std::isfinite(l)) energy += std::pow(10.0, l / 10.0);
    }
    topline[bar] = energy > 0 && 10.0 * std::log10(energy) >= m - 12.0;
    with_topline += topline[bar];
    // Beat here means the kick within 20 LU of the mix. Without a kick stem no bar has one, and
    // the longest stretch below stays 0.
    if (kick) beat[bar] = kick->loudness.lufs(from, to) > m - 20.0;
  }
  int longest = 0, longest_from = 0, run = 0, breakdown = 0;
  for (int bar = 0; bar < bars; ++bar) {
    // A topline ends the run, and so does a bar without beat.
    run = beat[bar] && !topline[bar] ? run + 1 : 0;
    if (run > longest) {
      longest = run;
      // The run ends at this bar, so it began run - 1 bars earlier: three bars ending at bar 10
      // start at bar 8, pattern 2. Of equally long runs the first is kept.
      longest_from = bar - run + 1;
    }
    // Patterns 22 to 26 are bars 88 to 103, the 16 named in the row printed below.
    if (bar >= 22 * 4 && bar < 26 * 4) breakdown += topline[bar];
  }
  std::printf(
      "\n#### The topline (lead, its double and the counter-line within 12 LU of the mix)\n\n"
      "| | |\n|---|---|\n");
  std::printf("| bars with a topline | %d of %d (%.0f %%) |\n", with_topline, with_sound,
              100.0 * with_topline / std::max(1, with_sound));
  std::printf(
      "| longest stretch of beat without one | %d bars (%.2f patterns) from pattern %.2f |\n",
      longest, longest / 4.0, longest_from / 4.0);
  std::printf("| bars with a topline in 22-26 | %d of 16 |\n", breakdown);
  std::printf("| bars with a topline, by pattern |");
  for (int bar = 0; bar < bars; ++bar) {
    if (bar % 4 == 0) std::printf(" %d:", bar / 4);
    // A hash marks a bar with a topline, a dot one with the kick but no topline, and an underscore
    // one with neither.
    std::printf("%c", topline[bar] ? '#' : beat[bar] ? '.' : '_');
  }
  std::printf(" |\n");

  // The drums bar by bar.
  std::vector<std::vector<double>> drum_levels;
  std::string kit;
  for (const Part& p : parts) {
    // Only parts named in drum_parts were given slots, so this picks out the kit.
    if (p.slots.empty()) continue;
    drum_levels.push_back(p.slots);
    kit += (kit.empty() ? "" : ", ") + p.name;
  }
  // The tolerance of 3 dB and the floor of -45 are also written out in the heading below; change
  // them together.
  const Bar_groups groups = group_bars(drum_levels, bars, slots_per_bar, 3.0, -45.0);
  std::printf(
      "\n#### Drum bars (%s; every thirty-second note of the bar, alike within 3 dB, floor "
      "-45 dBFS)\n\n| | |\n|---|---|\n",
      kit.c_str());
  std::printf("| bars with drums | %d |\n| distinct bars | %d |\n", groups.bars_with_sound,
              groups.distinct);
  std::printf("| the most used bar | %d times (first at pattern %.2f) |\n", groups.most_used,
              groups.most_used_first / 4.0);
  std::printf("| bar groups, by pattern |");
  for (int bar = 0; bar < bars; ++bar) {
    if (bar % 4 == 0) std::printf(" %d:", bar / 4);
    const int g = groups.group[bar];
    std::printf("%s%s", bar % 4 ? "," : "", g < 0 ? "-" : std::to_string(g).c_str());
  }
  std::printf(" |\n");

  // The payoff after the breakdown against the first hook.
  const double first_hook = mix_loudness.lufs(seconds_of(4), seconds_of(7.5));
  // Counts the time in 34-38 at which the loudness is at least 1 LU over the first hook, so a
  // single loud moment cannot pass for a stretch that stays louder.
  const double held =
      seconds_at_or_above(mix_loudness, seconds_of(34), seconds_of(38), first_hook + 1.0);
  const Part* clap = find_part(parts, "clap");
  std::printf("\n#### Levels the production rests on\n\n| | |\n|---|---|\n");
  std::printf("| 4-7.5 (the first hook), 34-38, 50-52 | %.1f, %.1f, %.1f LUFS (ungated) |\n",
              first_hook, mix_loudness.lufs(seconds_of(34), seconds_of(38)),
              mix_loudness.lufs(seconds_of(50), seconds_of(52)));
  std::printf("| seconds of 34-38 whose 3 s measure 1 LU or more over 4-7.5 | %.1f of %.1f |\n",
              held, seconds_of(38) - seconds_of(34));
  if (clap && kick) {
    std::printf("| peak of the clap, of the kick | %.1f, %.1f dBFS |\n",
                20 * std::log10(std::max(clap->peak_track, 1e-9f)),
                20 * std::log10(std::max(kick->peak_track, 1e-9f)));
  }

  std::printf(
      "\n#### Parts sounding within 20 LU of the mix, per section\n\n| patterns | parts | which "
      "|\n|---|---|---|\n");
  for (size_t i = 0; i < std::size(sections); ++i) {
    std::printf("| %g-%g | %d | %s |\n", sections[i].from, sections[i].to, layers[i],
                names[i].c_str());
  }
  if (bass.ok) {
    std::printf(
        "\n#### The bass alone: its fundamental against its second harmonic (median of 0.37 s "
        "frames)\n\n"
        "| patterns | fundamental | fundamental - 2nd harmonic |\n|---|---|---|\n");
    for (const Section& sec : sections) {
      const Harmonics h =
          fundamental_against_second(bass, seconds_of(sec.from), seconds_of(sec.to));
      // Sections with fewer than two measured frames are left out, as a median needs more than one
      // reading to mean much.
      if (h.frames < 2) continue;
      std::printf("| %g-%g | %.1f Hz | %+.1f dB |\n", sec.from, sec.to, h.fundamental_hz,
                  h.fundamental_minus_second_db);
    }
  }
}

void cue_table(const Audio& a) {
  std::printf(
      "\n#### Cues against their picture events\n\n"
      "| cue | pattern | picture event (s) | heard (s) | offset (ms) | rise (dB) |\n"
      "|---|---|---|---|---|---|\n");
  for (const Picture_event& e : picture_events()) {
    const double t = seconds_of(e.pattern);
    // The search is limited to 40 ms around the event and to the event's own frequency range, so
    // that other sounds near it are less likely to be taken for the cue.
    const Onset o = onset_near(a, t, 0.040, e.low_hz, e.high_hz);
    // A positive offset means that the sound comes after the picture: an event at 10.000 s heard
    // at 10.012 s prints +12.0.
    std::printf("| %s | %.4f | %.3f | %.3f | %+.1f | %.0f |\n", e.what.c_str(), e.pattern, t,
                o.seconds, 1000 * (o.seconds - t), o.strength_db);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: music_report TRACK.mp3 [--stems DIR]\n");
    return 2;
  }
  std::string stems;
  // Options are read in pairs of name and value. A name at the very end without a value is passed
  // over, unknown names are ignored, and the last --stems given wins.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--stems")) stems = argv[i + 1];
  }
  const Audio audio = read_audio(argv[1]);
  if (!audio.ok) {
    std::fprintf(stderr, "music_report: cannot read %s\n", argv[1]);
    return 1;
  }
  whole_file(audio);
  // Computed once and shared by the two tables that follow, which both index it by section.
  const std::vector<Spectrum> spectra = section_spectra(audio);
  section_table(audio, spectra);
  band_table(spectra);
  if (!stems.empty()) stems_table(audio, stems);
  cue_table(audio);
  return 0;
}
