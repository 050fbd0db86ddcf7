#include "render.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "dsp.h"
#include "effects.h"
#include "instruments.h"

namespace {

// Side-chain shape: 0 until 4 ms before each kick, 1 at the kick, falling back to 0 over about
// a beat. Ducking slightly ahead of the kick clears the low end for its attack.
std::vector<float> duck_shape(const std::vector<Note>& kicks, int64_t samples) {
  std::vector<float> shape(samples, 0.0f);
  const int64_t lead_in = sample_rate * 4 / 1000;
  const int64_t length = static_cast<int64_t>(0.42 * sample_rate);
  for (const Note& k : kicks) {
    const int64_t hit = step_sample(k.step);
    for (int64_t i = std::max<int64_t>(0, hit - lead_in); i < hit + length && i < samples; ++i) {
      const double t = static_cast<double>(i - hit) / sample_rate;
      const double s = i < hit ? 1.0 + t / 0.004 : std::exp(-t / 0.09);
      shape[i] = std::max(shape[i], static_cast<float>(s));
    }
  }
  return shape;
}

// Gain of the whole mix at sample i: silent in the sixteenth before each hard cut (2 ms
// ramps), then 1 until the closing fade, a raised cosine from 1 to 0.
float mix_gain(int64_t i) {
  const double pattern = static_cast<double>(i) / sample_rate / seconds_per_pattern;
  double gain = 1.0;
  const double ramp = 0.002 / seconds_per_pattern;
  for (double cut : cut_patterns) {
    const double gap_start = cut - 1.0 / steps_per_pattern;
    if (pattern > gap_start - ramp && pattern < cut) {
      const double closing = (gap_start - pattern) / ramp,
                   opening = (pattern - (cut - ramp)) / ramp;
      gain = std::min(gain, std::clamp(std::max(closing, opening), 0.0, 1.0));
    }
  }
  if (pattern >= fade_end_pattern) return 0.0f;
  if (pattern > fade_start_pattern) {
    const double u = (pattern - fade_start_pattern) / (fade_end_pattern - fade_start_pattern);
    gain *= 0.5 + 0.5 * std::cos(std::numbers::pi * u);
  }
  return static_cast<float>(gain);
}

}  // namespace

Stereo render_mix(const Score& score, int64_t samples, int threads, const Mute_set& muted) {
  Stereo out{std::vector<float>(samples, 0.0f), std::vector<float>(samples, 0.0f)};
  std::vector<float> reverb_send(samples, 0.0f), echo_send(samples, 0.0f);
  const std::vector<float> duck = duck_shape(score[kick], samples);
  const Buses buses{out.left.data(), out.right.data(), reverb_send.data(), echo_send.data(),
                    duck.data()};

  // Each thread owns one contiguous window and adds every voice that sounds in it, in the same
  // order as a single pass would, so the result does not depend on the number of threads.
  auto render_window = [&](int64_t begin, int64_t end) {
    for (int n = 0; n < instrument_count; ++n) {
      const Instrument instrument = static_cast<Instrument>(n);
      if (muted[n]) continue;
      const std::vector<Note>& notes = score[n];
      for (size_t k = 0; k < notes.size(); ++k) {
        const uint32_t seed = static_cast<uint32_t>(n * 1000003 + k * 7919 + 17);
        render_note(instrument, notes[k], seed, buses, begin, end);
      }
    }
  };
  threads = std::max(1, threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back(render_window, samples * t / threads, samples * (t + 1) / threads);
  }
  for (std::thread& t : pool) t.join();

  // Dotted-eighth ping-pong, then the reverb (one side per thread).
  const size_t echo_delay = static_cast<size_t>(std::llround(3 * seconds_per_step * sample_rate));
  run_ping_pong(echo_send.data(), samples, echo_delay, 0.42f, 3500.0, 0.6f, 0.25f, out.left.data(),
                out.right.data(), reverb_send.data());
  const size_t predelay = sample_rate * 25 / 1000;
  const float reverb_wet = 3.0f;  // the return sits about 9 dB below its send
  std::thread right_side([&] {
    run_reverb_side(reverb_send.data(), samples, 1, 0.86f, 0.45f, predelay, reverb_wet,
                    out.right.data());
  });
  run_reverb_side(reverb_send.data(), samples, 0, 0.86f, 0.45f, predelay, reverb_wet,
                  out.left.data());
  right_side.join();

  for (int64_t i = 0; i < samples; ++i) {
    const float g = mix_gain(i);
    out.left[i] *= g;
    out.right[i] *= g;
  }
  return out;
}
