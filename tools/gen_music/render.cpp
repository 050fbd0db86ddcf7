#include "render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "dsp.h"
#include "effects.h"
#include "instruments.h"

namespace {

// Side-chain shapes, 0..1, one value per side_chain_step samples, rising over the 4 ms before
// each kick (clearing the low end for its attack). The duck holds for 15 ms and is gone by
// 110 ms, while the kick's body sounds; the pump falls back as exp(-t / 110 ms) and ends with the
// beat.
struct Side_chain {
  std::vector<float> duck, pump;
};

Side_chain side_chain(const std::vector<Note>& kicks, int64_t samples) {
  const int64_t steps = samples / side_chain_step + 1;
  Side_chain s{std::vector<float>(steps, 0.0f), std::vector<float>(steps, 0.0f)};
  const double lead_in = 0.004, length = 0.42;
  for (const Note& k : kicks) {
    // A soft kick (a ghost note) moves the others far less: its depth goes with its velocity
    // squared.
    const double depth = k.velocity >= 0.9f ? 1.0 : static_cast<double>(k.velocity) * k.velocity;
    const int64_t hit = step_sample(k.step);
    const int64_t first =
        std::max<int64_t>(0, (hit - static_cast<int64_t>(lead_in * sample_rate)) / side_chain_step);
    for (int64_t j = first; j < steps; ++j) {
      const double t = static_cast<double>(j * side_chain_step - hit) / sample_rate;
      if (t >= length) break;
      double duck = 0, pump = 0;
      if (t < 0) {
        duck = pump = std::max(0.0, 1.0 + t / lead_in);
      } else {
        duck = t < 0.015  ? 1.0
               : t < 0.11 ? 0.5 + 0.5 * std::cos(std::numbers::pi * (t - 0.015) / 0.095)
                          : 0.0;
        pump = std::exp(-t / 0.11);
      }
      s.duck[j] = std::max(s.duck[j], static_cast<float>(depth * duck));
      s.pump[j] = std::max(s.pump[j], static_cast<float>(depth * pump));
    }
  }
  return s;
}

// The drum bus's soft clipper: transparent up to `knee`, then rounding towards `ceiling`.
float soft_limit(float x, float knee, float ceiling) {
  const float a = std::fabs(x);
  if (a <= knee) return x;
  const float range = ceiling - knee;
  return std::copysign(knee + range * std::tanh((a - knee) / range), x);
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

// One channel of the beat bus through the builds' rising high pass. The filter always runs, so
// its state is settled when a build engages it. Its cutoff glides (a 25 ms time constant, in
// octaves) and the filtered signal is crossfaded in over about 20 ms, and out over 3 ms when a
// drop opens the bus: a build never switches its filter in one sample.
void run_beat_bus(float* x, int64_t samples, const std::vector<Automation>& automation) {
  Svf filter;
  double octaves = 0, target_octaves = 0;  // log2 of the glided cutoff over 20 Hz
  float wet = 0, target_wet = 0;
  const float wet_in = static_cast<float>(1.0 - std::exp(-1.0 / (0.007 * sample_rate)));
  const float wet_out = static_cast<float>(1.0 - std::exp(-1.0 / (0.001 * sample_rate)));
  const double glide =
      1.0 - std::exp(-static_cast<double>(automation_block) / (0.025 * sample_rate));
  for (int64_t i = 0; i < samples; ++i) {
    if (i % automation_block == 0) {
      const Automation& a = automation[i / automation_block];
      target_wet = a.high_pass_hz > 0 ? 1.0f : 0.0f;
      if (a.high_pass_hz > 0) target_octaves = std::log2(std::max(a.high_pass_hz, 20.0f) / 20.0);
      // Once the filter is out, its cutoff falls back to 20 Hz for the next build.
      if (a.high_pass_hz <= 0 && wet < 1e-4f) target_octaves = 0;
      octaves += glide * (target_octaves - octaves);
      filter.tune(20.0 * std::exp2(octaves), 0.25);
    }
    filter.run(x[i]);
    wet += (target_wet > wet ? wet_in : wet_out) * (target_wet - wet);
    x[i] += wet * (filter.high - x[i]);
  }
}

// The sections' balance: the gain of the music bus per sample, eased over about 5 ms at a
// change. It follows the glue compressor, so the compressor's action is the same in every
// section and the sections keep their levels against each other.
std::vector<float> section_gain(int64_t samples, const std::vector<Automation>& automation) {
  std::vector<float> gain(static_cast<size_t>(samples));
  float g = automation.empty() ? 1.0f : automation[0].gain;
  const float ease = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * sample_rate)));
  for (int64_t i = 0; i < samples; ++i) {
    g += ease * (automation[i / automation_block].gain - g);
    gain[static_cast<size_t>(i)] = g;
  }
  return gain;
}

// The glue compressor on the music bus (everything but the effects): the level of both channels
// (mean square over 10 ms) over a soft knee, 2:1 above the threshold, its reduction reached
// within about 10 ms and let go over 180 ms. Returns the gain per sample.
std::vector<float> glue_gain(const float* left, const float* right, int64_t samples) {
  constexpr double threshold_db = -14.0, ratio = 2.0, knee_db = 8.0;
  const double detect = 1.0 - std::exp(-1.0 / (0.010 * sample_rate));
  const double attack = 1.0 - std::exp(-1.0 / (0.010 * sample_rate));
  const double release = 1.0 - std::exp(-1.0 / (0.180 * sample_rate));
  std::vector<float> gain(static_cast<size_t>(samples));
  double power = 0, reduction_db = 0;
  for (int64_t i = 0; i < samples; ++i) {
    const double l = left[i], r = right[i];
    power += detect * (0.5 * (l * l + r * r) - power);
    const double over = 10.0 * std::log10(power + 1e-12) - threshold_db;
    double wanted = 0;
    if (over > knee_db / 2) {
      wanted = (1.0 / ratio - 1.0) * over;
    } else if (over > -knee_db / 2) {
      wanted = (1.0 / ratio - 1.0) * (over + knee_db / 2) * (over + knee_db / 2) / (2 * knee_db);
    }
    reduction_db += (wanted < reduction_db ? attack : release) * (wanted - reduction_db);
    gain[static_cast<size_t>(i)] = static_cast<float>(std::pow(10.0, reduction_db / 20.0));
  }
  return gain;
}

// The low end in mono: the difference of the two sides loses everything below about 200 Hz
// (fourth-order Butterworth high pass), so no part, echo or reverb splits the bass between the
// speakers.
void fold_low_end(std::vector<float>& left, std::vector<float>& right) {
  struct Section {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double run(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };
  Section sections[2];
  const double w0 = two_pi * 200.0 / sample_rate;
  const double qs[2] = {0.5411961, 1.3065630};
  for (int k = 0; k < 2; ++k) {
    const double alpha = std::sin(w0) / (2 * qs[k]), c = std::cos(w0), a0 = 1 + alpha;
    sections[k] = {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0,
                   (1 - alpha) / a0};
  }
  for (size_t i = 0; i < left.size(); ++i) {
    const double mid = 0.5 * (left[i] + right[i]);
    double side = 0.5 * (left[i] - right[i]);
    for (Section& s : sections) side = s.run(side);
    left[i] = static_cast<float>(mid + side);
    right[i] = static_cast<float>(mid - side);
  }
}

}  // namespace

Stereo render_mix(const Score& score, int64_t samples, int threads, const Mute_set& muted,
                  std::vector<float>& glue) {
  Stereo out{std::vector<float>(samples, 0.0f), std::vector<float>(samples, 0.0f)};
  std::vector<float> drum_left(samples, 0.0f), drum_right(samples, 0.0f);
  std::vector<float> fx_left(samples, 0.0f), fx_right(samples, 0.0f);
  std::vector<float> reverb_send(samples, 0.0f), echo_send(samples, 0.0f);
  const Side_chain chain = side_chain(score[kick], samples);
  std::vector<Automation> automation(static_cast<size_t>(samples / automation_block + 1));
  for (size_t b = 0; b < automation.size(); ++b) {
    automation[b] = automation_at(static_cast<double>(b * automation_block) / sample_rate /
                                  seconds_per_pattern);
  }
  const Buses buses{out.left.data(),   out.right.data(),  drum_left.data(),   drum_right.data(),
                    fx_left.data(),    fx_right.data(),   reverb_send.data(), echo_send.data(),
                    chain.duck.data(), chain.pump.data(), automation.data()};

  // The timeline is cut into windows that threads take in turn; each adds every voice that sounds
  // in its window, in the same order as a single pass would, so the result does not depend on
  // the number of threads.
  threads = std::max(1, threads);
  const int64_t windows = threads == 1 ? 1 : 8 * threads;
  std::atomic<int64_t> next_window{0};
  auto render_windows = [&] {
    for (int64_t w; (w = next_window++) < windows;) {
      const int64_t begin = samples * w / windows, end = samples * (w + 1) / windows;
      for (int n = 0; n < instrument_count; ++n) {
        const Instrument instrument = static_cast<Instrument>(n);
        if (muted[n]) continue;
        const std::vector<Note>& notes = score[n];
        for (size_t k = 0; k < notes.size(); ++k) {
          const uint32_t seed = static_cast<uint32_t>(n * 1000003 + k * 7919 + 17);
          render_note(instrument, notes[k], seed, buses, begin, end);
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(render_windows);
  render_windows();
  for (std::thread& t : pool) t.join();

  // The drums' peaks are rounded off above 0.5 (the master's gain brings the mix down by about
  // 2 dB), then they join the beat bus.
  for (int64_t i = 0; i < samples; ++i) {
    out.left[i] += soft_limit(drum_left[i], 0.5f, 0.8f);
    out.right[i] += soft_limit(drum_right[i], 0.5f, 0.8f);
  }
  std::thread right_filter([&] { run_beat_bus(out.right.data(), samples, automation); });
  run_beat_bus(out.left.data(), samples, automation);
  right_filter.join();
  if (glue.size() != static_cast<size_t>(samples)) {
    glue = glue_gain(out.left.data(), out.right.data(), samples);
  }
  const std::vector<float> balance = section_gain(samples, automation);
  for (int64_t i = 0; i < samples; ++i) {
    out.left[i] = out.left[i] * glue[i] * balance[i] + fx_left[i];
    out.right[i] = out.right[i] * glue[i] * balance[i] + fx_right[i];
  }

  // Dotted-eighth ping-pong, then the reverb (one side per thread), its decay following the
  // sections: short under the beat, long in the open passages.
  const size_t echo_delay = static_cast<size_t>(std::llround(3 * seconds_per_step * sample_rate));
  run_ping_pong(echo_send.data(), samples, echo_delay, 0.42f, 3500.0, 0.6f, 0.25f, out.left.data(),
                out.right.data(), reverb_send.data());
  std::vector<float> room(automation.size());
  for (size_t b = 0; b < automation.size(); ++b) room[b] = automation[b].room;
  const size_t predelay = sample_rate * 25 / 1000;
  const float reverb_wet = 3.0f;  // the return sits about 9 dB below its send
  std::thread right_side([&] {
    run_reverb_side(reverb_send.data(), samples, 1, room.data(), automation_block, 0.45f, predelay,
                    reverb_wet, out.right.data());
  });
  run_reverb_side(reverb_send.data(), samples, 0, room.data(), automation_block, 0.45f, predelay,
                  reverb_wet, out.left.data());
  right_side.join();
  fold_low_end(out.left, out.right);

  for (int64_t i = 0; i < samples; ++i) {
    const float g = mix_gain(i);
    out.left[i] *= g;
    out.right[i] *= g;
  }
  return out;
}
