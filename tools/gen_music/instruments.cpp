// Each instrument is a short synthesis loop over the samples of one note, with time t in seconds
// since the note's start. Filters that follow the arrangement read its automation at the sample
// itself, so sweeps run continuously across notes. Level, panning, bus, send amounts and
// side-chain depths per instrument are set in the mix table below.
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp.h"

namespace {

enum Bus : uint8_t { beat, drums, effects };

struct Mix {
  float gain_db;  // level
  float pan;      // -1 left .. 1 right
  Bus bus;
  float reverb;  // send level
  float echo;    // send level
  float duck;    // depth of the short side-chain 0..1 (the bass)
  float pump;    // depth of the long side-chain 0..1 (the breathing of pads and leads)
  double tail;   // seconds of sound after the note's length
};

constexpr Mix mix_table[instrument_count] = {
    // gain pan bus reverb echo duck pump tail
    {-5.0f, 0.0f, drums, 0.02f, 0.0f, 0.0f, 0.0f, 0.3},      // kick
    {-4.0f, 0.0f, drums, 0.2f, 0.0f, 0.0f, 0.0f, 0.4},       // clap
    {-7.5f, 0.15f, drums, 0.2f, 0.15f, 0.0f, 0.0f, 0.2},     // rim
    {-7.0f, 0.0f, drums, 0.18f, 0.0f, 0.0f, 0.0f, 0.35},     // snare
    {-1.5f, 0.3f, beat, 0.02f, 0.0f, 0.0f, 0.0f, 0.25},      // hat
    {-6.0f, -0.2f, beat, 0.05f, 0.0f, 0.0f, 0.0f, 0.4},      // open_hat
    {-11.5f, -0.45f, beat, 0.03f, 0.0f, 0.0f, 0.0f, 0.1},    // shaker
    {-13.0f, -0.25f, beat, 0.05f, 0.0f, 0.0f, 0.0f, 1.2},    // ride
    {-10.0f, 0.0f, effects, 0.15f, 0.0f, 0.0f, 0.0f, 3.0},   // crash
    {-9.0f, -0.2f, drums, 0.2f, 0.0f, 0.0f, 0.0f, 0.5},      // tom
    {-5.0f, 0.0f, effects, 0.4f, 0.0f, 0.0f, 0.0f, 3.5},     // boom
    {-10.0f, 0.0f, effects, 0.35f, 0.15f, 0.0f, 0.0f, 1.8},  // burst
    {-19.0f, 0.0f, effects, 0.35f, 0.0f, 0.0f, 0.0f, 0.02},  // riser
    {-18.0f, 0.0f, effects, 0.3f, 0.2f, 0.0f, 0.0f, 0.02},   // sweep
    {-9.0f, 0.0f, beat, 0.0f, 0.0f, 0.9f, 0.0f, 0.03},       // bass
    {-18.0f, 0.0f, beat, 0.45f, 0.0f, 0.0f, 0.45f, 1.2},     // pad
    {-13.0f, 0.0f, beat, 0.3f, 0.3f, 0.0f, 0.35f, 0.4},      // stab
    {-18.0f, 0.2f, beat, 0.25f, 0.4f, 0.0f, 0.35f, 0.35},    // arp
    {-15.0f, 0.0f, beat, 0.2f, 0.0f, 0.0f, 0.0f, 0.2},       // ratchet
    {-9.0f, 0.0f, beat, 0.3f, 0.25f, 0.0f, 0.2f, 0.3},       // lead
    {-18.0f, 0.0f, beat, 0.45f, 0.3f, 0.0f, 0.3f, 0.3},      // lead_double
    {-15.5f, 0.1f, beat, 0.6f, 0.35f, 0.0f, 0.0f, 4.0},      // bell
    {-11.0f, 0.0f, beat, 0.3f, 0.4f, 0.0f, 0.2f, 0.5},       // counter
    {-11.0f, 0.3f, drums, 0.12f, 0.0f, 0.0f, 0.0f, 0.3},     // conga
    {-16.0f, -0.4f, beat, 0.06f, 0.0f, 0.0f, 0.0f, 0.25},    // tambourine
};

// Writes one voice's samples into the buses, within the window, with the instrument's mix.
struct Voice {
  const Buses& buses;
  const Mix& mix;
  int64_t start, stop, begin;
  int64_t end;  // the voice's last sample + 1; the final 10 ms fade out so a cut tail never clicks
  float gain_l, gain_r, gain;
  float* out_l;
  float* out_r;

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
    out_l = mix.bus == effects ? b.fx_left : mix.bus == drums ? b.drum_left : b.left;
    out_r = mix.bus == effects ? b.fx_right : mix.bus == drums ? b.drum_right : b.right;
  }
  double time(int64_t i) const { return static_cast<double>(i - start) / sample_rate; }
  const Automation& automation(int64_t i) const { return buses.automation[i / automation_block]; }
  float shape(int64_t i) const {
    constexpr int64_t fade = sample_rate / 100;
    float s = end - i < fade ? static_cast<float>(end - i) / fade : 1.0f;
    if (mix.duck > 0) s *= 1.0f - mix.duck * buses.duck[i / side_chain_step];
    if (mix.pump > 0) s *= 1.0f - mix.pump * buses.pump[i / side_chain_step];
    return s;
  }
  void mono(int64_t i, float s) const {
    if (i < begin) return;
    s *= shape(i);
    out_l[i] += s * gain_l;
    out_r[i] += s * gain_r;
    buses.reverb_send[i] += s * gain * mix.reverb;
    buses.echo_send[i] += s * gain * mix.echo;
  }
  // Two sides of a stereo voice, placed by the instrument's pan like a mono one.
  void panned(int64_t i, float l, float r) const {
    if (i < begin) return;
    const float d = shape(i);
    out_l[i] += l * d * gain_l;
    out_r[i] += r * d * gain_r;
    buses.reverb_send[i] += 0.5f * (l + r) * d * gain * mix.reverb;
    buses.echo_send[i] += 0.5f * (l + r) * d * gain * mix.echo;
  }
  void stereo(int64_t i, float l, float r) const {
    if (i < begin) return;
    const float d = shape(i) * gain;
    out_l[i] += l * d;
    out_r[i] += r * d;
    buses.reverb_send[i] += 0.5f * (l + r) * d * mix.reverb;
    buses.echo_send[i] += 0.5f * (l + r) * d * mix.echo;
  }
};

double note_seconds(const Note& note) {
  return note.length * seconds_per_step;
}

// exp(-t / tau) stepped by one multiplication per sample.
struct Decay {
  double value = 1.0, factor;
  explicit Decay(double tau) : factor(std::exp(-1.0 / (tau * sample_rate))) {}
  float next() {
    const double v = value;
    value *= factor;
    return static_cast<float>(v);
  }
};

// A linear rise over `attack` seconds, for the first samples of a hit.
float rise(double t, double attack) {
  return t < attack ? static_cast<float>(t / attack) : 1.0f;
}

// Frequency in Hz of a note at time t: a glide from slide_from reaching the pitch within about
// `glide` seconds, then the pitch.
double glide_hz(const Note& note, double t, double glide) {
  if (note.slide_from <= 0 || t > 5 * glide) return midi_hz(note.pitch);
  const double from = note.slide_from, to = note.pitch;
  return midi_hz(to + (from - to) * std::exp(-t / glide));
}

// The noise and metal partials of cymbals, rendered once: six pulse waves at inharmonic ratios
// of `base` with white noise, 3 s long. Every hit reads it from its own offset.
struct Metal_table {
  std::vector<float> samples;
  Metal_table(double base, float noise_level, uint32_t seed) : samples(1 << 17) {
    constexpr double ratios[6] = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
    Oscillator osc[6];
    Noise noise(seed);
    for (float& s : samples) {
      float m = 0;
      for (int k = 0; k < 6; ++k) m += osc[k].pulse(base * ratios[k], 0.5);
      s = noise_level * noise.next() + m / 6.0f;
    }
  }
  float at(size_t i) const { return samples[i & (samples.size() - 1)]; }
};

const Metal_table& hat_metal() {
  static const Metal_table table(410.0, 1.4f, 11);
  return table;
}
const Metal_table& crash_metal() {
  static const Metal_table table(340.0, 2.5f, 12);
  return table;
}
const Metal_table& ride_metal() {
  static const Metal_table table(587.0, 0.6f, 13);
  return table;
}

// A short pitched sine with a fast pitch drop to 55 Hz (A1, the key's root), driven into odd
// harmonics so it carries on small speakers, with a noise click; about 0.3 s long.
void play_kick(const Voice& v, const Note&, Noise& noise) {
  double phase = 0;
  Svf click_band;
  click_band.tune(3500.0, 0.3);
  Decay body(0.075), sweep_a(0.022), sweep_b(0.0035), click(0.0025), tail(0.035);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const double freq = 55.0 + 165.0 * sweep_a.next() + 110.0 * sweep_b.next();
    phase += freq / sample_rate;
    if (phase >= 1.0) phase -= 1.0;
    float amp = body.next() * rise(t, 0.0003);
    if (t > 0.1) amp *= tail.next();
    const float b = static_cast<float>(std::sin(two_pi * phase)) * amp;
    click_band.run(noise.next());
    v.mono(i, 0.8f * soft_clip(3.0f * b) + 0.45f * click_band.band * click.next());
  }
}

// Three noise bursts 10 ms apart and a tail through a band pass at 1.1 kHz, a trace of air
// above it kept below 9 kHz, and a short body tone.
void play_clap(const Voice& v, const Note&, Noise& noise) {
  Svf band, air, top;
  band.tune(1100.0, 0.35);
  air.tune(4500.0, 0.1);
  top.tune(9000.0, 0.1);
  Oscillator body;
  Decay body_env(0.02);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    double env = 0;
    for (double hit : {0.0, 0.010, 0.021}) {
      if (t >= hit) env += std::exp(-(t - hit) / 0.0045);
    }
    if (t >= 0.027) env += 0.7 * std::exp(-(t - 0.027) / 0.09);
    const float n = noise.next();
    band.run(n);
    air.run(n);
    top.run(air.high);
    const float tone = 0.3f * body.sine(220.0) * body_env.next() * rise(t, 0.001);
    // Saturated: the noise's peaks are rounded off, so the clap is loud without spiking.
    const float noise_part = static_cast<float>(env) * (1.6f * band.band + 0.05f * top.low);
    v.mono(i, 0.7f * soft_clip(1.4f * noise_part) + tone);
  }
}

void play_rim(const Voice& v, const Note&, Noise& noise) {
  Oscillator tone, body;
  Svf band;
  band.tune(3200.0, 0.5);
  Decay a(0.01), b(0.025), c(0.03);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const float r = rise(v.time(i), 0.0003);
    band.run(noise.next());
    const float s = tone.sine(1750.0) * 0.5f * a.next() + body.sine(420.0) * 0.6f * b.next() +
                    band.band * 1.2f * c.next();
    v.mono(i, 0.8f * soft_clip(1.25f * s) * r);
  }
}

void play_snare(const Voice& v, const Note& note, Noise& noise) {
  double phase = 0;
  Svf crisp, top;
  crisp.tune(1800.0, 0.1);
  top.tune(10000.0, 0.1);
  Decay body(0.05), drop(0.012), rattle(0.1 + 0.1 * note.tone);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const float r = rise(v.time(i), 0.0005);
    phase += (185.0 + 70.0 * drop.next()) / sample_rate;
    crisp.run(noise.next());
    top.run(crisp.high);
    const float s = static_cast<float>(std::sin(two_pi * phase)) * 0.7f * body.next() +
                    top.low * 0.8f * rattle.next();
    v.mono(i, 0.8f * soft_clip(1.25f * s) * r);
  }
}

// Both sides of a cymbal: the metal table read from two offsets `apart`, each through a high
// pass and a gentle low pass (the right side's tuned `spread` times higher).
struct Cymbal {
  const Metal_table& metal;
  size_t offset_l, offset_r;
  Svf high_l, high_r, top_l, top_r;
  float left = 0, right = 0;

  Cymbal(const Metal_table& table, uint32_t seed, size_t apart, double high_hz, double top_hz,
         double high_resonance, double top_resonance, double spread)
      : metal(table), offset_l(seed * 7919u), offset_r(offset_l + apart) {
    high_l.tune(high_hz, high_resonance);
    high_r.tune(high_hz * spread, high_resonance);
    top_l.tune(top_hz, top_resonance);
    top_r.tune(top_hz * spread, top_resonance);
  }
  // Sample n of the hit into left and right.
  void next(size_t n) {
    high_l.run(metal.at(offset_l + n));
    high_r.run(metal.at(offset_r + n));
    top_l.run(high_l.high);
    top_r.run(high_r.high);
    left = top_l.low;
    right = top_r.low;
  }
};

// Hats: the two sides blended by `width` (0 mono, 1 two unrelated sides) and saturated.
void play_hat(const Voice& v, uint32_t seed, double tau, double cutoff, double top_cutoff,
              float width) {
  Cymbal cymbal(hat_metal(), seed, 50000, cutoff, top_cutoff, 0.2, 0.15, 1.0);
  const float own = 0.5f + 0.5f * width, other = 0.5f - 0.5f * width;
  Decay env(tau);
  for (int64_t i = v.start; i < v.stop; ++i) {
    cymbal.next(static_cast<size_t>(i - v.start));
    const float e = 0.8f * env.next() * rise(v.time(i), 0.0004);
    const float l = soft_clip(1.25f * cymbal.left), r = soft_clip(1.25f * cymbal.right);
    v.panned(i, e * (own * l + other * r), e * (other * l + own * r));
  }
}

// Band-passed noise with a soft attack: a shaker on the sixteenths.
void play_shaker(const Voice& v, const Note&, Noise& noise) {
  Svf band, high;
  band.tune(4500.0, 0.35);
  high.tune(2500.0, 0.1);
  Decay env(0.028);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    high.run(noise.next());
    band.run(high.high);
    const float e = t < 0.004 ? static_cast<float>(t / 0.004) : env.next();
    v.mono(i, soft_clip(1.6f * band.band) * e);
  }
}

// A ride: brighter metal with a long decay and two bell partials (louder when it is struck on
// its bell, tone 1).
void play_ride(const Voice& v, const Note& note, uint32_t seed) {
  Cymbal cymbal(ride_metal(), seed, 60000, 3500.0, 9000.0, 0.15, 0.1, 1.0);
  Oscillator ping_a, ping_b;
  Decay wash(0.45), ping(0.25 + 0.25 * note.tone);
  const float bell_level = 1.0f + 2.5f * note.tone;
  for (int64_t i = v.start; i < v.stop; ++i) {
    cymbal.next(static_cast<size_t>(i - v.start));
    const float w = wash.next() * rise(v.time(i), 0.0005);
    const float p =
        bell_level * ping.next() * (0.12f * ping_a.sine(3150.0) + 0.07f * ping_b.sine(4870.0));
    v.panned(i, cymbal.left * w + p, cymbal.right * w + p);
  }
}

void play_crash(const Voice& v, uint32_t seed) {
  Cymbal cymbal(crash_metal(), seed, 40000, 4500.0, 10000.0, 0.1, 0.1, 1.06);
  Decay long_env(0.85), short_env(0.08);
  for (int64_t i = v.start; i < v.stop; ++i) {
    cymbal.next(static_cast<size_t>(i - v.start));
    const float env = rise(v.time(i), 0.001) * long_env.next() * (0.6f + 0.4f * short_env.next());
    v.stereo(i, 0.5f * cymbal.left * env, 0.5f * cymbal.right * env);
  }
}

// A tom: a sine with a pitch drop; a short note (under a step, for quick fills) is damped sooner.
void play_tom(const Voice& v, const Note& note, Noise& noise) {
  double phase = 0;
  const double base = midi_hz(note.pitch);
  Decay drop(0.03), body(note.length < 1 ? 0.07 : 0.13), click(0.006);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const float r = rise(v.time(i), 0.0005);
    phase += base * (1.0 + 0.6 * drop.next()) / sample_rate;
    const float s = static_cast<float>(std::sin(two_pi * phase)) * body.next() +
                    0.2f * noise.next() * click.next();
    v.mono(i, s * r);
  }
}

// A cinematic impact: a falling sub sine, a low rumble and a short crack.
void play_boom(const Voice& v, const Note&, Noise& noise) {
  double phase = 0;
  Svf rumble_l, rumble_r, crack;
  rumble_l.tune(350.0, 0.2);
  rumble_r.tune(330.0, 0.2);
  crack.tune(2500.0, 0.1);
  Decay fall(0.22), sub_env(0.25), rumble_env(0.3), crack_env(0.025);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    phase += (30.0 + 70.0 * fall.next()) / sample_rate;
    const float sub =
        static_cast<float>(std::sin(two_pi * phase)) * sub_env.next() * rise(t, 0.001);
    rumble_l.run(noise.next());
    rumble_r.run(noise.next());
    crack.run(noise.next());
    const float r_env = 1.5f * rumble_env.next() * rise(t, 0.002);
    const float c = crack.high * 0.5f * crack_env.next() * rise(t, 0.0005);
    const float fade = static_cast<float>(std::clamp((3.5 - t) / 0.5, 0.0, 1.0));
    v.stereo(i, (sub + rumble_l.low * r_env + c) * fade, (sub + rumble_r.low * r_env + c) * fade);
  }
}

// A down-sweeping noise whoosh over a low hit, opened by a bright crack, panning from one side
// to the other.
void play_burst(const Voice& v, const Note&, Noise& noise) {
  Svf band, crack;
  crack.tune(6500.0, 0.3);
  double phase = 0;
  Decay drop(0.02), hit_env(0.12), whoosh_env(0.45), crack_env(0.012);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    if ((i - v.start) % 16 == 0) band.tune(6000.0 * std::exp(-t / 0.4) + 300.0, 0.55);
    const float n = noise.next();
    band.run(n);
    crack.run(n);
    phase += (90.0 + 60.0 * drop.next()) / sample_rate;
    const float hit =
        static_cast<float>(std::sin(two_pi * phase)) * hit_env.next() * rise(t, 0.0005);
    const float snap = 2.5f * crack.band * crack_env.next() * rise(t, 0.0005);
    const float whoosh = band.band * 2.0f * whoosh_env.next() * rise(t, 0.004);
    const float pan = static_cast<float>(std::clamp(t / 1.5, 0.0, 1.0));
    v.stereo(i, hit + snap + whoosh * (1.0f - pan), hit + snap + whoosh * pan);
  }
}

// Noise through a rising band pass with a climbing saw chord, swelling to its end.
void play_riser(const Voice& v, const Note& note, Noise& noise) {
  const double length = note_seconds(note);
  Svf band_l, band_r;
  Oscillator saw_a, saw_b;
  double u = 0, semis = 0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    if ((i - v.start) % 16 == 0) {
      u = std::clamp(t / length, 0.0, 1.0);
      const double cutoff = 250.0 * std::pow(48.0, u);
      band_l.tune(cutoff, 0.6);
      band_r.tune(cutoff * 1.07, 0.6);
      semis = 12.0 * u * u;
    }
    band_l.run(noise.next());
    band_r.run(noise.next());
    const float tone = 0.12f * static_cast<float>(u * u * u) *
                       (saw_a.saw(midi_hz(57 + semis)) + saw_b.saw(midi_hz(64 + semis)));
    const float env = static_cast<float>(u * u * std::clamp((length - t) / 0.004, 0.0, 1.0));
    v.stereo(i, band_l.band * 2.0f * env + tone, band_r.band * 2.0f * env + tone);
  }
}

// The finale's wave as a tone: the pitch follows the wave radius R = 3 frac(((t - 0.33) 1.33)^6)
// of the scene's time t (demo_time - 52), rising over 2.4 octaves with each sweep and falling
// back as the wave jumps to the centre, ever faster; it swells towards the fade.
void play_sweep(const Voice& v, const Note& note, Noise&) {
  const double length = note_seconds(note);
  Oscillator root, fifth;
  Svf filter_l, filter_r;
  double f = 110.0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    if ((i - v.start) % 8 == 0) {
      const double scene = static_cast<double>(i) / sample_rate / seconds_per_pattern - 52.0;
      const double x = std::pow((scene - 0.33) * 1.33, 6.0);
      const double radius = 3.0 * (x - std::floor(x));
      f = 110.0 * std::exp2(0.8 * radius);
      filter_l.tune(3.0 * f, 0.35);
      filter_r.tune(3.3 * f, 0.35);
    }
    const float s = 0.6f * root.saw(f) + 0.4f * fifth.saw(f * 1.4983);
    filter_l.run(s);
    filter_r.run(s);
    const double u = std::clamp(t / (length - 0.25 * seconds_per_pattern), 0.0, 1.0);
    const float env = static_cast<float>(u * std::sqrt(u)) * rise(t, 0.01);
    v.stereo(i, filter_l.low * env, filter_r.low * env);
  }
}

// A falling saw, and a second one detuned and high-passed (so the two never beat in the low
// end), through a low pass with its own envelope over the section's brightness, partly driven
// for harmonics that small speakers can play, over a sine locked to the first saw's phase: a
// falling ramp's fundamental is +sin, so the sine adds to it and the fundamental is the
// strongest partial.
void play_bass(const Voice& v, const Note& note, Noise&) {
  const double length = note_seconds(note);
  Oscillator saw_a, saw_b;
  Svf filter;
  OnePole thin;
  thin.tune(150.0);
  Decay filter_env(0.07);
  double freq = midi_hz(note.pitch);
  const double attack = note.slide_from > 0 ? 0.005 : 0.002;
  const double release = note.legato_out ? 0.005 : 0.025;
  float env_value = 0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const float fe = filter_env.next();
    if ((i - v.start) % 8 == 0) {
      freq = glide_hz(note, t, 0.03);
      const double b = v.automation(i).brightness;
      filter.tune((250.0 + 1000.0 * b * b + 500.0 * note.tone) * (1.0 + 3.0 * fe), 0.3);
      env_value = adsr(t, length, attack, 0.12, 0.8, release);
    }
    const float a = -saw_a.saw(freq);
    const float c = thin.high(-saw_b.saw(freq * 1.0035));
    filter.run(a + 0.7f * c);
    const float sub = static_cast<float>(std::sin(two_pi * saw_a.phase));
    // The clean saws keep their even harmonics, the driven copy adds odd ones.
    const float body = 0.75f * filter.low + 0.25f * soft_clip(2.5f * filter.low);
    v.mono(i, (body + 0.3f * sub) * env_value);
  }
}

// Five detuned saws per note spread over both sides (below 160 Hz they sound in the middle, so
// the low end stays mono), through a slowly breathing low pass that follows the section's
// brightness, over a high pass at 120 Hz; above them an air layer: noise between 4 and 11 kHz
// and the chord tone an octave up, following the same envelope.
void play_pad(const Voice& v, const Note& note, Noise& noise) {
  const double length = note_seconds(note);
  const double freq = midi_hz(note.pitch);
  constexpr int voices = 5;
  constexpr double detune[voices] = {0.9919, 0.9965, 1.0, 1.0035, 1.0081};
  constexpr float left_share[voices] = {1.0f, 0.8f, 0.5f, 0.2f, 0.0f};
  const bool mono = freq < 160.0;
  Oscillator osc[voices], octave;
  for (Oscillator& o : osc) o.phase = noise.uniform();
  Svf filter_l, filter_r, high_l, high_r, air_l, air_r, octave_high;
  high_l.tune(120.0, 0.0);
  high_r.tune(120.0, 0.0);
  air_l.tune(6500.0, 0.3);
  air_r.tune(7200.0, 0.3);
  octave_high.tune(1800.0, 0.1);
  Noise air_noise(static_cast<uint32_t>(note.step * 16) + 77u);
  double drift = 1.0;
  float env = 0.0f, air = 0.0f;
  // Filter, drift and envelope change slowly: they are updated every 32 samples (0.7 ms).
  for (int64_t i = v.start; i < v.stop; ++i) {
    if ((i - v.start) % 32 == 0) {
      const double t = v.time(i);
      const double pattern = static_cast<double>(i) / sample_rate / seconds_per_pattern;
      const double breathe = 1.0 + 0.3 * std::sin(std::numbers::pi * pattern);
      const double b = v.automation(i).brightness;
      const double cutoff = (900.0 + 7000.0 * b * b) * breathe;
      filter_l.tune(cutoff, 0.15);
      filter_r.tune(cutoff * 1.05, 0.15);
      drift = 1.0 + 0.0008 * std::sin(two_pi * 0.23 * t);
      env = adsr(t, length, 0.4, 0.6, 0.85, 1.1);
      air = static_cast<float>(0.6 + 0.4 * b);
    }
    float l = 0, r = 0;
    for (int k = 0; k < voices; ++k) {
      const float x = osc[k].saw(freq * detune[k] * (k % 2 ? drift : 2.0 - drift));
      l += x * left_share[k];
      r += x * (1.0f - left_share[k]);
    }
    if (mono) l = r = 0.5f * (l + r);
    filter_l.run(0.45f * l);
    filter_r.run(0.45f * r);
    high_l.run(filter_l.low);
    high_r.run(filter_r.low);
    // The air: noise in the top octaves and a soft saw an octave up, high-passed.
    air_l.run(air_noise.next());
    air_r.run(air_noise.next());
    octave_high.run(octave.saw(2.0 * freq * drift));
    const float shimmer = 0.3f * octave_high.high;
    v.stereo(i, (high_l.high + air * (0.22f * air_l.band + shimmer)) * env,
             (high_r.high + air * (0.22f * air_r.band + shimmer)) * env);
  }
}

// Four detuned saws per note, two per side, through a short filter envelope (chord stabs), with
// a puff of air above 6 kHz at each hit.
void play_stab(const Voice& v, const Note& note, Noise& noise) {
  const double freq = midi_hz(note.pitch);
  const double length = note_seconds(note);
  Oscillator a, b, c, d;
  a.phase = noise.uniform();
  c.phase = noise.uniform();
  Svf filter_l, filter_r, air_l, air_r;
  air_l.tune(7000.0, 0.2);
  air_r.tune(7700.0, 0.2);
  Decay filter_env(0.07), air_env(0.04);
  float env = 0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const float fe = filter_env.next();
    if ((i - v.start) % 8 == 0) {
      const double b = v.automation(i).brightness;
      const double cutoff = 700.0 + 2500.0 * b + 7500.0 * b * fe;
      filter_l.tune(cutoff, 0.3);
      filter_r.tune(cutoff * 1.04, 0.3);
      env = adsr(t, length, 0.002, 0.12, 0.3, 0.14);
    }
    filter_l.run(0.6f * (a.saw(freq * 0.9965) + b.saw(freq * 1.0012)));
    filter_r.run(0.6f * (c.saw(freq * 1.0035) + d.saw(freq * 0.9988)));
    const float puff = 0.25f * air_env.next() * rise(t, 0.001);
    air_l.run(noise.next());
    air_r.run(noise.next());
    v.stereo(i, filter_l.low * env + puff * air_l.high, filter_r.low * env + puff * air_r.high);
  }
}

// A plucked pulse with a fast filter envelope: the arpeggios and the finale's ratchet.
void play_arp(const Voice& v, const Note& note, double pluck_tau) {
  const double freq = midi_hz(note.pitch);
  const double length = note_seconds(note);
  Oscillator pulse, saw;
  Svf filter;
  Decay filter_env(0.07), pluck(pluck_tau);
  float env = 0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const float fe = filter_env.next();
    if ((i - v.start) % 8 == 0) {
      const double b = std::min(1.0, v.automation(i).brightness + 0.5 * note.tone);
      filter.tune(350.0 + 6500.0 * (0.25 + 0.75 * b) * fe, 0.4);
      env = adsr(t, length, 0.001, 0.01, 1.0, 0.2);
    }
    filter.run(pulse.pulse(freq, 0.3) + 0.3f * saw.saw(freq * 2.002));
    v.mono(i, filter.low * pluck.next() * env * rise(t, 0.001));
  }
}

// A supersaw lead: seven saws detuned by up to 24 cents and spread from left to right, the
// middle one the loudest, each drifting slowly on its own (a few cents, over seconds, continuous
// from note to note), through a low pass with its own envelope over the section's brightness,
// a high pass at 240 Hz under it and a lift of the top above 3.5 kHz; glides into notes marked
// with slide_from, delayed vibrato.
void play_lead(const Voice& v, const Note& note, Noise& noise) {
  constexpr int voices = 7;
  constexpr double detune_cents[voices] = {-24, -14, -6, 0, 6, 14, 24};
  constexpr float left_weight[voices] = {1.0f, 0.85f, 0.7f, 0.5f, 0.3f, 0.15f, 0.0f};
  constexpr float level[voices] = {0.7f, 0.8f, 0.9f, 1.6f, 0.9f, 0.8f, 0.7f};
  constexpr double drift_hz[voices] = {0.11, 0.23, 0.17, 0.0, 0.19, 0.29, 0.13};
  constexpr double drift_phase[voices] = {0.1, 0.7, 0.4, 0.0, 0.9, 0.2, 0.6};
  const double length = note_seconds(note);
  Oscillator osc[voices];
  for (Oscillator& o : osc) o.phase = noise.uniform();
  double ratio[voices] = {};
  Svf filter_l, filter_r, under_l, under_r, top_l, top_r;
  for (Svf* f : {&under_l, &under_r}) f->tune(240.0, 0.1);
  for (Svf* f : {&top_l, &top_r}) f->tune(3500.0, 0.0);
  Decay filter_env(0.2);
  const double attack = note.slide_from > 0 ? 0.015 : 0.005;
  const double release = note.legato_out ? 0.02 : 0.22;
  double f = midi_hz(note.pitch);
  float env = 0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const float fe = filter_env.next();
    if ((i - v.start) % 8 == 0) {
      const double depth = 0.15 * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
      f = glide_hz(note, t, 0.04) * std::exp2(depth * std::sin(two_pi * 5.3 * t) / 12.0);
      const double seconds = static_cast<double>(i) / sample_rate;
      for (int k = 0; k < voices; ++k) {
        const double drift = 4.0 * std::sin(two_pi * (drift_hz[k] * seconds + drift_phase[k]));
        ratio[k] = std::exp2((detune_cents[k] + (k == 3 ? 0.0 : drift)) / 1200.0);
      }
      const double b = std::min(1.0, v.automation(i).brightness + 0.3 * note.tone);
      const double opening = 1.0 + 1.2 * fe * rise(t, 0.005);
      // Open, but never past 13 kHz: the top stays silk, not fizz.
      const double cutoff = std::min((2500.0 + 10000.0 * b * b) * opening, 13000.0);
      filter_l.tune(cutoff, 0.2);
      filter_r.tune(cutoff * 1.03, 0.2);
      env = adsr(t, length, attack, 0.3, 0.8, release);
    }
    float l = 0, r = 0;
    for (int k = 0; k < voices; ++k) {
      const float s = level[k] * osc[k].saw(f * ratio[k]);
      l += s * left_weight[k];
      r += s * (1.0f - left_weight[k]);
    }
    filter_l.run(0.42f * l);
    filter_r.run(0.42f * r);
    under_l.run(filter_l.low);
    under_r.run(filter_r.low);
    top_l.run(under_l.high);
    top_r.run(under_r.high);
    v.stereo(i, (under_l.high + 0.9f * top_l.high) * env, (under_r.high + 0.9f * top_r.high) * env);
  }
}

// The counter-line's pluck: three saws (the outer two detuned, one per side) and a pulse an
// octave up, through a low pass whose envelope snaps shut over about 150 ms, over a high pass
// at 200 Hz.
void play_counter(const Voice& v, const Note& note, Noise& noise) {
  const double length = note_seconds(note);
  Oscillator left, middle, right, octave;
  left.phase = noise.uniform();
  right.phase = noise.uniform();
  Svf filter_l, filter_r, under_l, under_r;
  under_l.tune(200.0, 0.1);
  under_r.tune(200.0, 0.1);
  Decay filter_env(0.15);
  const double attack = note.slide_from > 0 ? 0.01 : 0.002;
  const double release = note.legato_out ? 0.02 : 0.18;
  double f = midi_hz(note.pitch);
  float env = 0;
  for (int64_t i = v.start; i < v.stop; ++i) {
    const double t = v.time(i);
    const float fe = filter_env.next();
    if ((i - v.start) % 8 == 0) {
      f = glide_hz(note, t, 0.03);
      const double b = std::min(1.0, v.automation(i).brightness + 0.3 * note.tone);
      const double cutoff = 700.0 + (1500.0 + 9000.0 * b) * fe + 1200.0 * b;
      filter_l.tune(cutoff, 0.3);
      filter_r.tune(cutoff * 1.04, 0.3);
      env = adsr(t, length, attack, 0.25, 0.4, release);
    }
    const float m = middle.saw(f) + 0.35f * octave.pulse(2.0 * f, 0.4);
    filter_l.run(0.5f * (left.saw(f * 0.9948) + m));
    filter_r.run(0.5f * (right.saw(f * 1.0052) + m));
    under_l.run(filter_l.low);
    under_r.run(filter_r.low);
    v.stereo(i, under_l.high * env, under_r.high * env);
  }
}

// Hand drums: a membrane (sine with a quick pitch drop and its first overtone at 1.59 times)
// ringing for an open tone (tone 1) or damped with a crack of noise for a slap (tone 0).
void play_conga(const Voice& v, const Note& note, Noise& noise) {
  const double base = midi_hz(note.pitch);
  const bool open_tone = note.tone > 0.5f;
  double phase_a = 0, phase_b = 0;
  Svf crack;
  crack.tune(3200.0, 0.4);
  Decay drop(0.008), body(open_tone ? 0.16 : 0.05), overtone(open_tone ? 0.06 : 0.03), slap(0.012);
  for (int64_t i = v.start; i < v.stop; ++i) {
    const float r = rise(v.time(i), 0.0005);
    const double f = base * (1.0 + 0.25 * drop.next());
    phase_a += f / sample_rate;
    phase_b += 1.59 * f / sample_rate;
    crack.run(noise.next());
    const float s = static_cast<float>(std::sin(two_pi * phase_a)) * body.next() +
                    0.35f * static_cast<float>(std::sin(two_pi * phase_b)) * overtone.next() +
                    (open_tone ? 0.3f : 1.1f) * crack.band * slap.next();
    v.mono(i, 0.8f * soft_clip(1.2f * s) * r);
  }
}

// Tambourine: jingles (noise through two resonances between 7 and 11 kHz) shaken softly (tone 0)
// or struck (tone 1: a sharper attack and a longer ring).
void play_tambourine(const Voice& v, const Note& note, Noise& noise) {
  const bool struck = note.tone > 0.5f;
  Svf jingle_a, jingle_b, high;
  jingle_a.tune(7400.0, 0.75);
  jingle_b.tune(10300.0, 0.7);
  high.tune(5000.0, 0.1);
  Decay env(struck ? 0.11 : 0.035);
  const double attack = struck ? 0.0008 : 0.004;
  for (int64_t i = v.start; i < v.stop; ++i) {
    high.run(noise.next());
    jingle_a.run(high.high);
    jingle_b.run(high.high);
    const float e = env.next() * rise(v.time(i), attack);
    v.mono(i, soft_clip(1.5f * (jingle_a.band + 0.8f * jingle_b.band)) * e);
  }
}

// FM bell: a sine carrier modulated at 3.5 times its frequency, the index fading.
void play_bell(const Voice& v, const Note& note, Noise&) {
  const double freq = midi_hz(note.pitch);
  double carrier = 0, modulator = 0;
  Decay index(0.35), env(1.1);
  for (int64_t i = v.start; i < v.stop; ++i) {
    modulator += 3.5 * freq / sample_rate;
    carrier += freq / sample_rate;
    const double s = std::sin(two_pi * carrier + 2.5 * index.next() * std::sin(two_pi * modulator));
    v.mono(i, static_cast<float>(s) * env.next() * rise(v.time(i), 0.002));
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
      // The closed hat opens from a 22 ms decay to 70 ms as its tone rises.
      play_hat(v, seed, 0.022 + 0.048 * note.tone, 5000.0, 8000.0, 0.35f);
      break;
    case open_hat:
      play_hat(v, seed, 0.16, 4500.0, 7500.0, 0.7f);
      break;
    case shaker:
      play_shaker(v, note, noise);
      break;
    case ride:
      play_ride(v, note, seed);
      break;
    case crash:
      play_crash(v, seed);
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
    case sweep:
      play_sweep(v, note, noise);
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
      play_arp(v, note, 0.18);
      break;
    case ratchet:
      play_arp(v, note, 0.05);
      break;
    case lead:
    case lead_double:
      play_lead(v, note, noise);
      break;
    case bell:
      play_bell(v, note, noise);
      break;
    case counter:
      play_counter(v, note, noise);
      break;
    case conga:
      play_conga(v, note, noise);
      break;
    case tambourine:
      play_tambourine(v, note, noise);
      break;
    case instrument_count:
      break;
  }
}
