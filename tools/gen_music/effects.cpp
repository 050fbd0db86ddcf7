#include "effects.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dsp.h"

void run_ping_pong(const float* send, size_t count, size_t delay_samples, float feedback,
                   double damping_hz, float wet, float to_reverb, float* out_l, float* out_r,
                   float* reverb_send) {
  std::vector<float> line_l(delay_samples, 0.0f), line_r(delay_samples, 0.0f);
  OnePole damp_l, damp_r;
  damp_l.tune(damping_hz);
  damp_r.tune(damping_hz);
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    const float echo_l = line_l[pos];
    const float echo_r = line_r[pos];
    // The send enters on the left; each side feeds the other, so echoes alternate sides.
    line_l[pos] = send[i] + feedback * damp_l.low(echo_r);
    line_r[pos] = feedback * damp_r.low(echo_l);
    out_l[i] += wet * echo_l;
    out_r[i] += wet * echo_r;
    reverb_send[i] += to_reverb * (echo_l + echo_r);
    if (++pos == delay_samples) pos = 0;
  }
}

namespace {

constexpr std::array<int, 8> comb_tuning = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> allpass_tuning = {556, 441, 341, 225};
constexpr int side_spread = 23;

struct Comb {
  std::vector<float> line;
  size_t pos = 0;
  float store = 0;
  float run(float x, float feedback, float damp) {
    const float y = line[pos];
    store = y * (1 - damp) + store * damp;
    line[pos] = x + store * feedback;
    if (++pos == line.size()) pos = 0;
    return y;
  }
};

struct Allpass {
  std::vector<float> line;
  size_t pos = 0;
  float run(float x) {
    const float b = line[pos];
    line[pos] = x + b * 0.5f;
    if (++pos == line.size()) pos = 0;
    return b - x;
  }
};

}  // namespace

// Early reflections: taps of the filtered send (samples after the sound, gain), eight per side at
// different times, alternating in sign, so the first 5-45 ms carry the walls of a room before
// the tail builds up.
struct Tap {
  int delay;
  float gain;
};
constexpr std::array<std::array<Tap, 8>, 2> early_taps = {{
    {{{207, 0.85f},
      {410, -0.7f},
      {578, 0.62f},
      {878, -0.55f},
      {1160, 0.5f},
      {1398, -0.42f},
      {1715, 0.36f},
      {1945, -0.3f}}},
    {{{260, -0.8f},
      {357, 0.74f},
      {670, -0.6f},
      {939, 0.52f},
      {1089, -0.48f},
      {1495, 0.4f},
      {1645, -0.35f},
      {2059, 0.3f}}},
}};

void run_reverb_side(const float* send, size_t count, int side, const float* room, size_t block,
                     float damping, size_t predelay, float wet, float* out) {
  std::array<Comb, 8> combs;
  std::array<Allpass, 4> allpasses;
  for (size_t c = 0; c < combs.size(); ++c) {
    combs[c].line.assign(comb_tuning[c] + side * side_spread, 0.0f);
  }
  for (size_t a = 0; a < allpasses.size(); ++a) {
    allpasses[a].line.assign(allpass_tuning[a] + side * side_spread, 0.0f);
  }
  // The combs' mean loop of 31 ms loses 60 dB in 1 s at a feedback of 0.805 and in 3.5 s at 0.94.
  float feedback = 0;
  const float damp = 0.4f * damping;
  // An 18 dB/octave high pass at 250 Hz keeps the low end out of the room, so it never
  // smears the kick and bass.
  OnePole input_high;
  input_high.tune(250.0);
  Svf input_band;
  input_band.tune(250.0, 0.0);
  // The filtered send, kept for the reflections and the tail's pre-delay.
  constexpr size_t history = 4096;
  std::vector<float> filtered(history, 0.0f);
  OnePole er_damp;
  er_damp.tune(9000.0);
  for (size_t i = 0; i < count; ++i) {
    if (i % block == 0) feedback = 0.805f + 0.135f * room[i / block];
    input_band.run(input_high.high(send[i]));
    filtered[i % history] = input_band.high * 0.015f;
    float early = 0.0f;
    for (const Tap& t : early_taps[side]) {
      if (i >= static_cast<size_t>(t.delay)) early += t.gain * filtered[(i - t.delay) % history];
    }
    early = er_damp.low(early);
    const float x = (i >= predelay ? filtered[(i - predelay) % history] : 0.0f) + 0.25f * early;
    float acc = 0;
    for (Comb& c : combs) acc += c.run(x, feedback, damp);
    for (Allpass& a : allpasses) acc = a.run(acc);
    out[i] += wet * (acc + 8.0f * early);
  }
}
