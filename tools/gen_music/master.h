// Mastering: normalise the mix to a target integrated loudness with a true-peak limiter, then
// convert to 16-bit with dither.
#pragma once

#include <cstdint>
#include <vector>

#include "render.h"

struct Master_report {
  double mix_loudness;      // LUFS of the raw mix
  double loudness;          // LUFS after gain and limiting
  double true_peak_db;      // dBTP of the limited float signal
  double gain_db;           // make-up gain applied before the limiter
  double max_reduction_db;  // deepest limiter reduction
};

struct Pcm16 {
  std::vector<int16_t> left, right;
};

// Masters `mix` in place. With `normalise` false the mix keeps its own level (only limited),
// for comparing parts. `gain` receives the gain applied to each sample of each side (make-up
// gain, clipper and limiter together), so parts rendered alone can be scaled as the mix was.
Master_report master(Stereo& mix, double target_lufs, double ceiling_dbtp, bool normalise,
                     Stereo& gain);

// 16-bit with triangular dither; exact digital silence stays silent.
Pcm16 to_pcm16(const Stereo& mix);

// Lowers the master where the encoded file's true peaks (`decoded`, the file decoded again)
// pass `ceiling` (linear): the gain is reached over 1.5 ms before each such peak and let go over
// 80 ms, and applies to `mix` and to `gain`. Returns the largest reduction in dB (0 if none).
double hold_decoded_peaks(const Stereo& decoded, float ceiling, Stereo& mix, Stereo& gain);

// The master's first stage alone: the high pass at 20 Hz that removes DC.
void remove_dc(Stereo& mix);
