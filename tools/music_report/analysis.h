// Measurements of a finished soundtrack, taken from the audio alone as a mastering engineer would
// take them: decoding (libmpg123, gapless) and WAV reading, loudness of a stretch, onsets,
// octave-band energy of mid and side, the fundamental of a bass line against its second
// harmonic, a key estimate, and the moment a cue sounds near the picture event it belongs to.
// Shared by music_report, music_picture and the tests of the soundtrack.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

struct Audio {
  bool ok = false;
  long rate = 0;
  int channels = 0;
  std::vector<float> left, right;  // -1..1; a mono file fills both

  double seconds() const { return rate ? static_cast<double>(left.size()) / rate : 0.0; }
  // Sample index of a time in seconds, clamped to the audio.
  size_t at(double seconds) const;
};

// The whole file as 16-bit stereo at its own rate; `gapless` honours the LAME header.
Audio decode_mp3(const std::string& path, bool gapless = true);
// A 16-bit PCM WAV file (mono or stereo).
Audio read_wav(const std::string& path);
// decode_mp3 or read_wav by the file's extension.
Audio read_audio(const std::string& path);

// In-place radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<double>>& a);

// Integrated loudness (BS.1770, gated) of [from, to) seconds; -inf for silence.
double stretch_lufs(const Audio& audio, double from, double to);

// Mean power per FFT bin of mid (L + R) / 2 and side (L - R) / 2 over [from, to) seconds:
// Hann-windowed frames of `size` samples overlapping by half.
struct Spectrum {
  double bin_hz = 0;
  std::vector<double> mid, side;
};
Spectrum average_spectrum(const Audio& audio, double from, double to, size_t size);

// Sum of power over the bins whose centre lies in [low_hz, high_hz).
double band_power(const std::vector<double>& power, double bin_hz, double low_hz, double high_hz);
// Mid and side together: the energy of both channels in [low_hz, high_hz).
double band_energy(const Spectrum& spectrum, double low_hz, double high_hz);

// Spectral roll-off: the frequency below which `fraction` of the energy from 20 Hz up lies.
double rolloff_hz(const Spectrum& spectrum, double fraction = 0.95);

// Correlation of left and right below `cutoff_hz` (an eighth-order Butterworth low pass on both
// channels) over consecutive windows of `window` seconds: +1 for the same signal on both sides,
// 0 for unrelated sides, -1 for opposite ones. The level is the band's mean square in dBFS.
struct Window_correlation {
  double from = 0;  // seconds
  double correlation = 0;
  double level_db = 0;
};
std::vector<Window_correlation> low_band_correlation(const Audio& audio, double cutoff_hz,
                                                     double window);

// K-weighted energy (both channels) per 100 ms from the start: the basis of loudness over
// arbitrary stretches and of each part's level against the mix.
struct Loudness_track {
  double hop_seconds = 0.1;
  double samples_per_hop = 0;
  std::vector<double> energy;  // sum of squares of the K-weighted samples in each hop
  explicit Loudness_track(const Audio& audio);
  // Ungated K-weighted level in LUFS of [from, to) seconds (whole hops), -inf for silence.
  double lufs(double from, double to) const;
};

// How long the level stays up: the seconds within [from, to) whose surrounding 3 s (cut to the
// stretch) measure at least `threshold` LUFS.
double seconds_at_or_above(const Loudness_track& track, double from, double to, double threshold);

// The level (dBFS, mean square of both channels) of each of `slots` equal parts of `bars` bars
// from the start: entry bar * slots + j.
std::vector<double> slot_levels(const Audio& audio, double bar_seconds, int bars, int slots);

// Bars told apart by ear: each bar of a set of drum parts is described by the level of every
// part in every slot of the bar (slot_levels); two bars are the same when no part differs by
// more than `tolerance_db` in any slot, levels below `floor_db` counting as the floor. Bars are
// grouped in order, each into the first earlier group whose first bar it matches.
struct Bar_groups {
  int bars_with_sound = 0;
  int distinct = 0;
  int most_used = 0;        // bars in the largest group
  int most_used_first = 0;  // the first bar (from 0) of that group
  std::vector<int> group;   // per bar: its group, or -1 without sound
};
Bar_groups group_bars(const std::vector<std::vector<double>>& part_levels, int bars, int slots,
                      double tolerance_db, double floor_db);

// Onset times in seconds: peaks of the spectral flux (log magnitudes of 2048-point frames every
// 10 ms, each against the frame before widened by a bin either side, so that vibrato and glides
// do not count) that stand out from the flux around them by a tenth of the file's loud flux.
std::vector<double> onsets(const Audio& audio);

// The fundamental of a bass line against its second harmonic, over [from, to) seconds of a
// bass-only render: in each 0.37 s frame with signal, the fundamental between 38 and 80 Hz with
// the largest harmonic sum (first four harmonics) is found, and the levels of the fundamental
// and of twice its frequency are compared. Medians over the frames, in dB.
struct Harmonics {
  double fundamental_minus_second_db = 0;
  double fundamental_hz = 0;
  int frames = 0;
};
Harmonics fundamental_against_second(const Audio& audio, double from, double to);

// Key from the chroma of a spectrum's mid (80 Hz to 2 kHz; 8192-point frames resolve a semitone
// there) against the Krumhansl-Kessler
// profiles of the 24 major and minor keys.
struct Key {
  int tonic = 0;  // pitch class, 0 = C
  bool minor = false;
  double correlation = 0;
  double margin = 0;  // over the best other key
  std::string name() const;
};
Key estimate_key(const Spectrum& spectrum);

// The moment a sound starts near `expected` seconds: the steepest rise of the amplitude envelope
// of the band [low_hz, high_hz) (zero-phase band pass, 1 ms smoothing) within `window` seconds
// on either side. The rise is also returned, relative to the largest rise in the window.
struct Onset {
  double seconds = 0;
  double strength_db = 0;  // envelope after the rise against before it
};
Onset onset_near(const Audio& audio, double expected, double window, double low_hz, double high_hz);

// The picture events a sound is meant to land on, in demo_time patterns, with the band where its
// cue is heard best in the mix: the title bands turning sharp, the cuts and flashes, the bursts
// after the white flash, the greetings, and every wrap of the finale's wave after its first
// sweep (the wave radius 3 ((t - 0.33) 1.33)^6 mod 1 of scene time t jumps back to the centre
// whenever the sixth power passes a whole number).
struct Picture_event {
  std::string what;
  double pattern;
  double low_hz, high_hz;
};
std::vector<Picture_event> picture_events();

// demo_time of the k-th wrap (k >= 1) of the finale's wave.
double finale_wave_wrap(int k);
