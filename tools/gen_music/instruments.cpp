// Each instrument is a short synthesis loop over the samples of one note, with time t in seconds
// since the note's start. Level, panning, send amounts and side-chain depth per instrument are
// set in the mix table below.
#include "instruments.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"

namespace {

struct Mix {
  float gain_db;  // level
  float pan;      // -1 left .. 1 right
  float reverb;   // send level
  float echo;     // send level
  float duck;     // side-chain depth 0..1
  double tail;    // seconds of sound after the note's length
};

constexpr Mix mix_table[instrument_count] = {
    {-6.0f, 0.0f, 0.02f, 0.0f, 0.0f, 0.45},    // kick
    {-1.5f, 0.0f, 0.22f, 0.0f, 0.0f, 0.45},    // clap
    {-7.5f, 0.15f, 0.2f, 0.15f, 0.0f, 0.2},    // rim
    {-11.0f, 0.0f, 0.2f, 0.0f, 0.0f, 0.4},     // snare
    {-5.5f, 0.3f, 0.03f, 0.0f, 0.3f, 0.12},    // hat
    {-11.0f, -0.25f, 0.06f, 0.0f, 0.4f, 0.4},  // open_hat
    {-14.0f, 0.0f, 0.15f, 0.0f, 0.0f, 3.0},    // crash
    {-9.0f, -0.2f, 0.2f, 0.0f, 0.0f, 0.5},     // tom
    {-6.0f, 0.0f, 0.45f, 0.0f, 0.9f, 3.5},     // boom
    {-14.0f, 0.0f, 0.35f, 0.15f, 0.0f, 1.8},   // burst
    {-19.0f, 0.0f, 0.35f, 0.0f, 0.0f, 0.02},   // riser
    {-7.0f, 0.0f, 0.0f, 0.0f, 0.85f, 0.03},    // bass
    {-20.0f, 0.0f, 0.45f, 0.0f, 0.5f, 1.2},    // pad
    {-12.0f, 0.0f, 0.3f, 0.3f, 0.4f, 0.4},     // stab
    {-15.5f, 0.2f, 0.25f, 0.4f, 0.4f, 0.35},   // arp
    {-14.5f, 0.0f, 0.4f, 0.3f, 0.25f, 0.3},    // lead
    {-15.5f, 0.1f, 0.6f, 0.35f, 0.0f, 4.0},    // bell
};

// Writes one voice's samples into the buses, within the window, with the instrument's mix.
struct Voice {
  const Buses& buses;
  const Mix& mix;
  int64_t start, stop, begin;
  int64_t end;  // the voice's last sample + 1; the final 10 ms fade out so a cut tail never clicks
  float gain_l, gain_r, gain;

  Voice(Instrument instrument, const Note& note, const Buses& b, int64_t window_begin,
        int64_t window_end)
      : buses(b), mix(mix_table[instrument]) {
    start = step_sample(note.step);
    end = start + note_samples(instrument, note);
    stop = std::min(window_end, end);
    begin = window_begin;
    gain = db_gain(mix.gain_db) * note.velocity;
    const double angle = (mix.pan + 1.0) * 0.25 * std::numbers::pi;  // constant power
    gain_l = static_cast<float>(gain * std::cos(angle) * std::numbers::sqrt2);
    gain_r = static_cast<float>(gain * std::sin(angle) * std::numbers::sqrt2);
  }
  double time(int64_t i) const { return static_cast<double>(i - start) / sample_rate; }
  float shape(int64_t i) const {
    constexpr int64_t fade = sample_rate / 100;
    const float tail = end - i < fade ? static_cast<float>(end - i) / fade : 1.0f;
    return mix.duck > 0 ? tail * (1.0f - mix.duck * buses.duck[i]) : tail;
  }
  void mono(int64_t i, float s) const {
    if (i < begin) return;
    s *= shape(i);
    buses.left[i] += s * gain_l;
    buses.right[i] += s * gain_r;
    buses.reverb_send[i] += s * gain * mix.reverb;
    buses.echo_send[i] += s * gain * mix.echo;
  }
  void stereo(int64_t i, float l, float r) const {
    if (i < begin) return;
    const float d = shape(i) * gain;
    buses.left[i] += l * d;
    buses.right[i] += r * d;
    buses.reverb_send[i] += 0.5f * (l + r) * d * mix.reverb;
    buses.echo_send[i] += 0.5f * (l + r) * d * mix.echo;
  }
};

double note_seconds(const Note& note) {
  return note.length * seconds_per_step;
}

void play_kick(const Voice& v, const Note&, Noise& noise) {
  double phase = 0;
  OnePole click_filter;
  click_filter.tune(4000.0);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const double freq = 47.0 + 150.0 * std::exp(-t / 0.03) + 80.0 * std::exp(-t / 0.004);
    phase += freq / sample_rate;
    const float body = static_cast<float>(std::sin(two_pi * phase)) * perc(t, 0.0005, 0.16);
    const float click = click_filter.low(noise.next()) * static_cast<float>(std::exp(-t / 0.002));
    const float fade = t > 0.38 ? static_cast<float>(std::max(0.0, 1.0 - (t - 0.38) / 0.07)) : 1.0f;
    v.mono(i, (soft_clip(1.8f * body) * 0.9f + 0.5f * click) * fade);
  }
}

void play_clap(const Voice& v, const Note&, Noise& noise) {
  Svf band;
  band.tune(1250.0, 0.25);
  Svf air;
  air.tune(5000.0, 0.1);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    double env = 0;
    for (double hit : {0.0, 0.011, 0.022}) {
      if (t >= hit) env += std::exp(-(t - hit) / 0.0045);
    }
    if (t >= 0.028) env += 0.7 * std::exp(-(t - 0.028) / 0.11);
    const float n = noise.next();
    band.run(n);
    air.run(n);
    v.mono(i, static_cast<float>(env) * (1.6f * band.band + 0.25f * air.high));
  }
}

void play_rim(const Voice& v, const Note&, Noise& noise) {
  Oscillator tone, body;
  Svf band;
  band.tune(3200.0, 0.5);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    band.run(noise.next());
    const float s = tone.sine(1750.0) * 0.5f * perc(t, 0.0003, 0.01) +
                    body.sine(420.0) * 0.6f * perc(t, 0.0003, 0.025) +
                    band.band * 1.2f * perc(t, 0.0003, 0.03);
    v.mono(i, s);
  }
}

void play_snare(const Voice& v, const Note&, Noise& noise) {
  double phase = 0;
  Svf crisp;
  crisp.tune(1800.0, 0.1);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    phase += (185.0 + 70.0 * std::exp(-t / 0.012)) / sample_rate;
    crisp.run(noise.next());
    const float s = static_cast<float>(std::sin(two_pi * phase)) * 0.7f * perc(t, 0.0005, 0.05) +
                    crisp.high * 0.8f * perc(t, 0.0005, 0.1);
    v.mono(i, s);
  }
}

// Metallic partials of a cymbal: six pulse waves at inharmonic ratios.
struct Metal {
  Oscillator osc[6];
  float next(double base) {
    constexpr double ratios[6] = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
    float sum = 0;
    for (int k = 0; k < 6; ++k) sum += osc[k].pulse(base * ratios[k], 0.5);
    return sum / 6.0f;
  }
};

void play_hat(const Voice& v, const Note&, Noise& noise, double tau, double cutoff) {
  Svf high, top;
  high.tune(cutoff, 0.2);
  top.tune(11000.0, 0.1);  // tames the top octave, which white noise would otherwise fill
  Metal metal;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    high.run(0.7f * noise.next() + 0.5f * metal.next(410.0));
    top.run(high.high);
    v.mono(i, top.low * perc(t, 0.0004, tau));
  }
}

void play_crash(const Voice& v, const Note&, Noise& noise) {
  Svf high_l, high_r, top_l, top_r;
  high_l.tune(4500.0, 0.1);
  high_r.tune(4800.0, 0.1);
  top_l.tune(10000.0, 0.1);
  top_r.tune(10500.0, 0.1);
  Metal metal;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const float m = 0.4f * metal.next(340.0);
    high_l.run(noise.next() + m);
    high_r.run(noise.next() + m);
    const float env =
        perc(t, 0.001, 0.85) * (0.6f + 0.4f * static_cast<float>(std::exp(-t / 0.08)));
    top_l.run(high_l.high);
    top_r.run(high_r.high);
    v.stereo(i, top_l.low * env, top_r.low * env);
  }
}

void play_tom(const Voice& v, const Note& note, Noise& noise) {
  double phase = 0;
  const double base = midi_hz(note.pitch);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    phase += base * (1.0 + 0.6 * std::exp(-t / 0.03)) / sample_rate;
    const float s = static_cast<float>(std::sin(two_pi * phase)) * perc(t, 0.0005, 0.2) +
                    0.2f * noise.next() * perc(t, 0.0005, 0.006);
    v.mono(i, s);
  }
}

// A cinematic impact: a falling sub sine, a low rumble and a short crack.
void play_boom(const Voice& v, const Note&, Noise& noise) {
  double phase = 0;
  Svf rumble_l, rumble_r, crack;
  rumble_l.tune(350.0, 0.2);
  rumble_r.tune(330.0, 0.2);
  crack.tune(2500.0, 0.1);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    phase += (30.0 + 70.0 * std::exp(-t / 0.22)) / sample_rate;
    const float sub = static_cast<float>(std::sin(two_pi * phase)) * perc(t, 0.001, 0.25);
    rumble_l.run(noise.next());
    rumble_r.run(noise.next());
    crack.run(noise.next());
    const float r_env = 1.5f * perc(t, 0.002, 0.3);
    const float c = crack.high * 0.5f * perc(t, 0.0005, 0.025);
    const float fade = static_cast<float>(std::clamp((3.5 - t) / 0.5, 0.0, 1.0));
    v.stereo(i, (sub + rumble_l.low * r_env + c) * fade, (sub + rumble_r.low * r_env + c) * fade);
  }
}

// A down-sweeping noise whoosh over a low hit, panning from one side to the other.
void play_burst(const Voice& v, const Note&, Noise& noise) {
  Svf band;
  double phase = 0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    if ((i - v.start) % 16 == 0) band.tune(6000.0 * std::exp(-t / 0.4) + 300.0, 0.55);
    band.run(noise.next());
    phase += (90.0 + 60.0 * std::exp(-t / 0.02)) / sample_rate;
    const float hit = static_cast<float>(std::sin(two_pi * phase)) * perc(t, 0.0005, 0.12);
    const float whoosh = band.band * 2.0f * perc(t, 0.004, 0.45);
    const float pan = static_cast<float>(std::clamp(t / 1.5, 0.0, 1.0));
    v.stereo(i, hit + whoosh * (1.0f - pan), hit + whoosh * pan);
  }
}

// Noise through a rising band pass with a climbing saw chord, swelling to its end.
void play_riser(const Voice& v, const Note& note, Noise& noise) {
  const double length = note_seconds(note);
  Svf band_l, band_r;
  Oscillator saw_a, saw_b;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const double u = std::clamp(t / length, 0.0, 1.0);
    if ((i - v.start) % 16 == 0) {
      const double cutoff = 250.0 * std::pow(48.0, u);
      band_l.tune(cutoff, 0.6);
      band_r.tune(cutoff * 1.07, 0.6);
    }
    band_l.run(noise.next());
    band_r.run(noise.next());
    const double semis = 12.0 * u * u;
    const float tone = 0.12f * static_cast<float>(u * u * u) *
                       (saw_a.saw(midi_hz(57 + semis)) + saw_b.saw(midi_hz(64 + semis)));
    const float env = static_cast<float>(u * u * std::clamp((length - t) / 0.004, 0.0, 1.0));
    v.stereo(i, band_l.band * 2.0f * env + tone, band_r.band * 2.0f * env + tone);
  }
}

void play_bass(const Voice& v, const Note& note, Noise&) {
  const double freq = midi_hz(note.pitch);
  const double length = note_seconds(note);
  Oscillator saw_a, saw_b, sub;
  Svf filter;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    if ((i - v.start) % 8 == 0) {
      filter.tune(110.0 + (350.0 + 2200.0 * note.tone) * std::exp(-t / 0.08), 0.3);
    }
    filter.run(0.5f * (saw_a.saw(freq) + saw_b.saw(freq * 1.004)));
    const float env = adsr(t, length, 0.003, 0.15, 0.75, 0.025);
    v.mono(i, (filter.low * 1.1f + 0.7f * sub.sine(freq)) * env);
  }
}

// Three detuned saws per note spread over both sides, through a slowly breathing low pass.
void play_pad(const Voice& v, const Note& note, Noise& noise) {
  const double length = note_seconds(note);
  const double freq = midi_hz(note.pitch);
  Oscillator osc[3];
  for (Oscillator& o : osc) o.phase = noise.uniform();
  Svf filter_l, filter_r;
  double drift = 1.0;
  float env = 0.0f;
  // Filter, drift and envelope change slowly: they are updated every 32 samples (0.7 ms).
  for (int64_t i = v.start; i < v.stop; ++i) {
    if ((i - v.start) % 32 == 0) {
      const double t = v.time(i);
      const double pattern = static_cast<double>(i) / sample_rate / seconds_per_pattern;
      const double breathe = 1.0 + 0.35 * std::sin(std::numbers::pi * pattern);
      const double cutoff = (250.0 + 3200.0 * note.tone * note.tone) * breathe;
      filter_l.tune(cutoff, 0.2);
      filter_r.tune(cutoff * 1.05, 0.2);
      drift = 1.0 + 0.0008 * std::sin(two_pi * 0.23 * t);
      env = adsr(t, length, 0.4, 0.6, 0.85, 1.1);
    }
    const float a = osc[0].saw(freq * 0.9958 * drift);
    const float b = osc[1].saw(freq);
    const float c = osc[2].saw(freq * 1.0043 / drift);
    filter_l.run(a + 0.6f * b);
    filter_r.run(c + 0.6f * b);
    v.stereo(i, filter_l.low * env, filter_r.low * env);
  }
}

void play_stab(const Voice& v, const Note& note, Noise&) {
  const double freq = midi_hz(note.pitch);
  const double length = note_seconds(note);
  Oscillator a, b;
  Svf filter_l, filter_r;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    if ((i - v.start) % 8 == 0) {
      const double cutoff = 400.0 + 5000.0 * note.tone * std::exp(-t / 0.06);
      filter_l.tune(cutoff, 0.35);
      filter_r.tune(cutoff, 0.35);
    }
    filter_l.run(a.saw(freq * 0.997));
    filter_r.run(b.saw(freq * 1.003));
    const float env = adsr(t, length, 0.002, 0.12, 0.3, 0.12);
    v.stereo(i, filter_l.low * env, filter_r.low * env);
  }
}

// A plucked pulse with a fast filter envelope: the arpeggios.
void play_arp(const Voice& v, const Note& note, Noise&) {
  const double freq = midi_hz(note.pitch);
  const double length = note_seconds(note);
  Oscillator pulse, saw;
  Svf filter;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    if ((i - v.start) % 8 == 0) {
      filter.tune(350.0 + 6500.0 * (0.25 + 0.75 * note.tone) * std::exp(-t / 0.07), 0.4);
    }
    filter.run(pulse.pulse(freq, 0.3) + 0.3f * saw.saw(freq * 2.002));
    const float env = perc(t, 0.001, 0.18) * adsr(t, length, 0.001, 0.01, 1.0, 0.2);
    v.mono(i, filter.low * env);
  }
}

// A supersaw-style lead: detuned saws left and right, a square an octave down, vibrato.
void play_lead(const Voice& v, const Note& note, Noise& noise) {
  const double freq = midi_hz(note.pitch);
  const double length = note_seconds(note);
  Oscillator osc[4];
  for (Oscillator& o : osc) o.phase = noise.uniform();
  Svf filter_l, filter_r;
  const double cutoff = 1400.0 + 4200.0 * note.tone;
  filter_l.tune(cutoff, 0.25);
  filter_r.tune(cutoff, 0.25);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const double depth = 0.18 * std::clamp((t - 0.2) / 0.3, 0.0, 1.0);
    const double f = freq * std::exp2(depth * std::sin(two_pi * 5.5 * t) / 12.0);
    const float sub = 0.35f * osc[3].pulse(f * 0.5, 0.5);
    const float centre = 0.7f * osc[1].saw(f);
    filter_l.run(osc[0].saw(f * 0.9942) + centre + sub);
    filter_r.run(osc[2].saw(f * 1.0058) + centre + sub);
    const float env = adsr(t, length, 0.008, 0.25, 0.75, 0.25);
    v.stereo(i, filter_l.low * env, filter_r.low * env);
  }
}

// FM bell: a sine carrier modulated at 3.5 times its frequency, the index fading.
void play_bell(const Voice& v, const Note& note, Noise&) {
  const double freq = midi_hz(note.pitch);
  double carrier = 0, modulator = 0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    modulator += 3.5 * freq / sample_rate;
    carrier += freq / sample_rate;
    const double index = 2.5 * std::exp(-t / 0.35);
    const double s = std::sin(two_pi * carrier + index * std::sin(two_pi * modulator));
    v.mono(i, static_cast<float>(s) * perc(t, 0.002, 1.1));
  }
}

}  // namespace

int64_t note_samples(Instrument instrument, const Note& note) {
  return static_cast<int64_t>((note_seconds(note) + mix_table[instrument].tail) * sample_rate);
}

void render_note(Instrument instrument, const Note& note, uint32_t seed, const Buses& buses,
                 int64_t begin, int64_t end) {
  const Voice v(instrument, note, buses, begin, end);
  if (v.stop <= begin || v.start >= end) return;
  Noise noise(seed);
  switch (instrument) {
    case kick:
      play_kick(v, note, noise);
      break;
    case clap:
      play_clap(v, note, noise);
      break;
    case rim:
      play_rim(v, note, noise);
      break;
    case snare:
      play_snare(v, note, noise);
      break;
    case hat:
      play_hat(v, note, noise, 0.03, 8000.0);
      break;
    case open_hat:
      play_hat(v, note, noise, 0.15, 7000.0);
      break;
    case crash:
      play_crash(v, note, noise);
      break;
    case tom:
      play_tom(v, note, noise);
      break;
    case boom:
      play_boom(v, note, noise);
      break;
    case burst:
      play_burst(v, note, noise);
      break;
    case riser:
      play_riser(v, note, noise);
      break;
    case bass:
      play_bass(v, note, noise);
      break;
    case pad:
      play_pad(v, note, noise);
      break;
    case stab:
      play_stab(v, note, noise);
      break;
    case arp:
      play_arp(v, note, noise);
      break;
    case lead:
      play_lead(v, note, noise);
      break;
    case bell:
      play_bell(v, note, noise);
      break;
    case instrument_count:
      break;
  }
}
