// Loudness and peak measurement after ITU-R BS.1770, and the true-peak limiter of the master.
#pragma once

#include <cstddef>
#include <vector>

// Integrated loudness in LUFS of a stereo signal (samples in -1..1 full scale) at `rate` Hz:
// K-weighting (high shelf + high pass), 400 ms blocks overlapping by 75 %, an absolute gate at
// -70 LUFS and a relative gate 10 LU below the ungated mean. Returns -inf for silence.
double integrated_loudness(const float* left, const float* right, size_t count, int rate);

// Short-term loudness (3 s window, ungated) in LUFS every `hop` samples: value i covers the
// 3 s ending at sample i * hop. Silent windows give -inf.
std::vector<double> short_term_loudness(const float* left, const float* right, size_t count,
                                        int rate, size_t hop);

// The K-weighted signal of one channel (the filter the loudness measures use), for levels of
// stretches shorter than a 400 ms block.
std::vector<float> k_weighted(const float* x, size_t count, int rate);

// Peak magnitude of each sample's neighbourhood at four times the sample rate: entry n is the
// largest of |x[n]| and the three interpolated values between x[n] and x[n + 1].
std::vector<float> true_peak_envelope(const float* x, size_t count);

// Largest true peak of a channel, as a linear magnitude.
float true_peak(const float* x, size_t count);

// Gain per sample (0..1) that keeps gain * peak at or below `ceiling` everywhere: each needed
// reduction is reached smoothly over `attack` samples before the peak and released with time
// constant `release` samples. `peak` is the larger channel's true-peak envelope.
std::vector<float> limiter_gain(const std::vector<float>& peak, float input_gain, float ceiling,
                                size_t attack, double release);
