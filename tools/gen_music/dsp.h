// Building blocks of the synthesiser: timing at 139 BPM, a seeded noise source, band-limited
// oscillators, envelopes and filters. All are small value types stepped once per sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

constexpr int sample_rate = 44100;
constexpr double tempo_bpm = 139.0;
constexpr double steps_per_pattern = 64.0;  // a pattern is 16 beats of four sixteenth notes
constexpr double seconds_per_beat = 60.0 / tempo_bpm;
constexpr double seconds_per_step = 15.0 / tempo_bpm;
constexpr double seconds_per_pattern = 960.0 / tempo_bpm;
constexpr double two_pi = 2.0 * std::numbers::pi;

// Sample index nearest to a time given in sixteenth-note steps (step 0 is sample 0).
inline int64_t step_sample(double step) {
  return std::llround(step * 15.0 * sample_rate / tempo_bpm);
}

// Equal-tempered frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
inline double midi_hz(double note) {
  return 440.0 * std::exp2((note - 69.0) / 12.0);
}

inline float db_gain(double db) {
  return static_cast<float>(std::pow(10.0, db / 20.0));
}

// xorshift32: a repeatable noise source; next() returns white noise in -1..1.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {
    if (state == 0) state = 1;
  }
  uint32_t next_bits() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float next() {
    return static_cast<float>(static_cast<int32_t>(next_bits()) * (1.0 / 2147483648.0));
  }
  float uniform() { return static_cast<float>(next_bits() * (1.0 / 4294967296.0)); }  // 0..1
};

// Correction of a naive ramp near its discontinuity (polyBLEP), t and dt in cycles.
inline double poly_blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Band-limited sawtooth and pulse, -1..1. `phase` is in cycles; advance by frequency / rate.
struct Oscillator {
  double phase = 0.0;

  float saw(double freq) {
    const double dt = freq / sample_rate;
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return static_cast<float>(2.0 * phase - 1.0 - poly_blep(phase, dt));
  }
  float pulse(double freq, double width) {
    const double dt = freq / sample_rate;
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    double shifted = phase + (1.0 - width);
    if (shifted >= 1.0) shifted -= 1.0;
    const double a = 2.0 * phase - 1.0 - poly_blep(phase, dt);
    const double b = 2.0 * shifted - 1.0 - poly_blep(shifted, dt);
    return static_cast<float>(a - b);
  }
  float sine(double freq) {
    phase += freq / sample_rate;
    if (phase >= 1.0) phase -= std::floor(phase);
    return static_cast<float>(std::sin(two_pi * phase));
  }
};

// Trapezoidal state-variable filter (12 dB/octave), giving low, band and high pass at once.
// resonance 0..1 (0 = Q 0.5, 0.95 = near self-oscillation).
struct Svf {
  float a1 = 0, a2 = 0, a3 = 0, k = 2, ic1 = 0, ic2 = 0;
  float low = 0, band = 0, high = 0;

  void tune(double cutoff_hz, double resonance) {
    const double fc = std::fmin(std::fmax(cutoff_hz, 10.0), 0.45 * sample_rate);
    const double g = std::tan(std::numbers::pi * fc / sample_rate);
    k = static_cast<float>(2.0 - 2.0 * resonance);
    a1 = static_cast<float>(1.0 / (1.0 + g * (g + k)));
    a2 = static_cast<float>(g * a1);
    a3 = static_cast<float>(g * a2);
  }
  void run(float x) {
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
};

// One-pole low pass; coefficient from a cutoff in Hz.
struct OnePole {
  float a = 0, z = 0;
  void tune(double cutoff_hz) {
    a = static_cast<float>(1.0 - std::exp(-two_pi * cutoff_hz / sample_rate));
  }
  float low(float x) { return z += a * (x - z); }
  float high(float x) { return x - low(x); }
};

// Attack / decay / sustain / release level for a note held `length` seconds, at time t seconds.
inline float adsr(double t, double length, double attack, double decay, double sustain,
                  double release) {
  auto held = [&](double u) {
    if (u < attack) return u / attack;
    if (u < attack + decay) return 1.0 - (1.0 - sustain) * (u - attack) / decay;
    return sustain;
  };
  if (t < length) return static_cast<float>(held(t));
  const double r = t - length;
  if (r >= release) return 0.0f;
  return static_cast<float>(held(length) * (1.0 - r / release) * (1.0 - r / release));
}

// Exponential decay exp(-t / tau) with a short linear attack to avoid clicks.
inline float perc(double t, double attack, double tau) {
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) / tau));
}

inline float soft_clip(float x) {
  return std::tanh(x);
}
