// gen_music: synthesises the soundtrack from the arrangement, masters it and writes the MP3,
// plus a text list of the drum events for the tests.
//
//   gen_music --out lumatide.mp3 [--events events.txt] [--seconds 376.5] [--threads N]
//   gen_music --score score.txt   (the score alone, nothing rendered)
//             [--solo INSTRUMENT]   only that instrument, at its mix level (through the whole
//                                   mix's bus compression), not normalised
//             [--score FILE]        also the arrangement as text: sections, chords, the parts
//                                   of every bar and the notes of the tune
//             [--stems DIR]         also every instrument alone as DIR/NAME.wav, through the
//                                   whole mix's bus compression and master gain, for measuring
//                                   each part as it sounds in the finished track
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "arrangement.h"
#include "dsp.h"
#include "encode_mp3.h"
#include "loudness.h"
#include "master.h"
#include "render.h"
#include "score.h"

namespace {

constexpr double default_seconds = 376.5;
constexpr double target_lufs = -12.0;
constexpr double ceiling_dbtp = -2.5;       // the limiter's, leaving room for the codec's overshoot
constexpr double file_ceiling_dbtp = -1.5;  // the encoded file's, held after decoding it again
constexpr int mp3_kbps = 192;
constexpr int lame_quality = 5;

bool write_file(const char* path, const void* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose comes first so that the file is closed even after a short write. Its result counts
  // because buffered data may only reach the disk, and fail, at this point.
  return std::fclose(f) == 0 && ok;
}

// One line per drum hit and impact: instrument, sample index of its start, step, velocity.
bool write_events(const char* path, const Score& score) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  std::fprintf(f,
               "# instrument sample step velocity (sample rate %d, %.0f BPM, 4 steps per beat)\n",
               sample_rate, tempo_bpm);
  for (Instrument i : {kick, clap, rim, snare, crash, boom}) {
    for (const Note& n : score[i]) {
      std::fprintf(f, "%s %lld %.4f %.2f\n", instrument_name(i),
                   static_cast<long long>(step_sample(n.step)), n.step, n.velocity);
    }
  }
  return std::fclose(f) == 0;
}

// 16-bit stereo PCM.
bool write_wav(const std::string& path, const Pcm16& pcm) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Four bytes per frame: two channels of two bytes each.
  const uint32_t data_bytes = static_cast<uint32_t>(pcm.left.size() * 4);
  // Emits bytes lowest first, as WAV requires, whatever the host's byte order.
  auto u32 = [&](uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  // Counts everything after this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data chunk
  // header, then the samples. 1000 frames give 4036.
  u32(36 + data_bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  // Length of the format chunk's body: the six fields that follow, up to the bits per sample.
  u32(16);
  u16(1);  // PCM
  u16(2);
  u32(sample_rate);
  // Bytes per second, followed by bytes per frame and bits per sample; all three must change
  // together with the sample format.
  u32(sample_rate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data_bytes);
  // Interleaves left and right; both channels must have the same length.
  std::vector<int16_t> frames(pcm.left.size() * 2);
  for (size_t i = 0; i < pcm.left.size(); ++i) {
    frames[2 * i] = pcm.left[i];
    frames[2 * i + 1] = pcm.right[i];
  }
  const bool ok = std::fwrite(frames.data(), 2, frames.size(), f) == frames.size();
  return std::fclose(f) == 0 && ok;
}

// Every instrument that plays, alone, through the whole mix's bus compression and master gain
// (limiter included), written as WAV: each part as it sounds in the finished track.
bool write_stems(const std::string& dir, const Score& score, int64_t samples, int threads,
                 std::vector<float>& glue, const Stereo& master_gain) {
  for (int n = 0; n < instrument_count; ++n) {
    if (score[n].empty()) continue;
    Mute_set muted;
    muted.fill(true);
    muted[n] = false;
    Stereo mix = render_mix(score, samples, threads, muted, glue);
    remove_dc(mix);
    Pcm16 pcm;
    pcm.left.resize(mix.left.size());
    pcm.right.resize(mix.right.size());
    for (size_t i = 0; i < mix.left.size(); ++i) {
      auto quantise = [&](float x, float gain) {
        return static_cast<int16_t>(
            std::clamp(std::round(x * gain * 32767.0f), -32768.0f, 32767.0f));
      };
      pcm.left[i] = quantise(mix.left[i], master_gain.left[i]);
      pcm.right[i] = quantise(mix.right[i], master_gain.right[i]);
    }
    const std::string path = dir + "/" + instrument_name(static_cast<Instrument>(n)) + ".wav";
    if (!write_wav(path, pcm)) {
      std::fprintf(stderr, "gen_music: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

// Uses the steady clock, so a change of the system time cannot distort the timings.
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* out_path = nullptr;
  const char* events_path = nullptr;
  double seconds = default_seconds;
  const char* solo = nullptr;
  const char* stems = nullptr;
  const char* score_path = nullptr;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (!std::strcmp(argv[i], "--out") && has_value) {
      out_path = argv[++i];
    } else if (!std::strcmp(argv[i], "--events") && has_value) {
      events_path = argv[++i];
    } else if (!std::strcmp(argv[i], "--seconds") && has_value) {
      seconds = std::atof(argv[++i]);
    } else if (!std::strcmp(argv[i], "--solo") && has_value) {
      solo = argv[++i];
    } else if (!std::strcmp(argv[i], "--score") && has_value) {
      score_path = argv[++i];
    } else if (!std::strcmp(argv[i], "--stems") && has_value) {
      stems = argv[++i];
    } else if (!std::strcmp(argv[i], "--threads") && has_value) {
      threads = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: gen_music --out FILE.mp3 [--events FILE.txt] [--seconds S] "
                   "[--threads N] [--solo INSTRUMENT] [--score FILE] [--stems DIR]\n");
      return 2;
    }
  }
  if ((!out_path && !score_path) || seconds <= 0) {
    std::fprintf(stderr,
                 "gen_music: --out or --score is required and --seconds must be positive\n");
    return 2;
  }
  threads = std::clamp(threads, 1, 16);

  const auto start = std::chrono::steady_clock::now();
  const int64_t samples = static_cast<int64_t>(std::llround(seconds * sample_rate));
  const Score score = compose(seconds / seconds_per_pattern);
  if (score_path) {
    FILE* f = std::fopen(score_path, "w");
    if (!f) {
      std::fprintf(stderr, "gen_music: cannot write %s\n", score_path);
      return 1;
    }
    write_score(f, score);
    if (std::fclose(f) != 0) return 1;
    if (!out_path) return 0;
  }
  std::vector<float> glue;  // the music bus compressor's gain, measured on the whole mix
  Stereo mix = render_mix(score, samples, threads, Mute_set{}, glue);
  if (solo) {
    Mute_set muted{};
    for (int n = 0; n < instrument_count; ++n) {
      muted[n] = std::strcmp(instrument_name(static_cast<Instrument>(n)), solo) != 0;
    }
    mix = render_mix(score, samples, threads, muted, glue);
  }
  const double synth_time = seconds_since(start);

  Stereo master_gain;
  const Master_report report = master(mix, target_lufs, ceiling_dbtp, solo == nullptr, master_gain);
  const double master_time = seconds_since(start) - synth_time;

  // The encoder's overshoot: the file is decoded again, and if its true peaks pass the file's
  // ceiling the master is lowered wherever they do and the file encoded once more.
  const auto encode_start = std::chrono::steady_clock::now();
  std::vector<uint8_t> mp3;
  double file_peak_db = 0, held_db = 0;
  for (int round = 0;; ++round) {
    const Pcm16 pcm = to_pcm16(mix);
    mp3 = encode_mp3(pcm.left, pcm.right, sample_rate, mp3_kbps, lame_quality);
    Stereo decoded;
    if (!decode_mp3(mp3, static_cast<size_t>(samples), decoded.left, decoded.right)) {
      std::fprintf(stderr, "gen_music: the encoded file does not decode to its own length\n");
      return 1;
    }
    const size_t n = decoded.left.size();
    file_peak_db = 20.0 * std::log10(std::max({true_peak(decoded.left.data(), n),
                                               true_peak(decoded.right.data(), n), 1e-9f}));
    if (file_peak_db <= file_ceiling_dbtp || round == 1) break;
    held_db = hold_decoded_peaks(decoded, db_gain(file_ceiling_dbtp - 0.4), mix, master_gain);
  }
  const double encode_time = seconds_since(encode_start);

  if (!write_file(out_path, mp3.data(), mp3.size())) {
    std::fprintf(stderr, "gen_music: cannot write %s\n", out_path);
    return 1;
  }
  if (events_path && !write_events(events_path, score)) {
    std::fprintf(stderr, "gen_music: cannot write %s\n", events_path);
    return 1;
  }
  if (stems && !write_stems(stems, score, samples, threads, glue, master_gain)) return 1;
  std::printf(
      "gen_music: %.3f s, %lld samples; mix %.2f LUFS, gain %+.2f dB, limiter up to %.2f dB; "
      "result %.2f LUFS, true peak %.2f dBTP; encoded file's true peak %.2f dBTP (held up to "
      "%.2f dB)\n",
      seconds, static_cast<long long>(samples), report.mix_loudness, report.gain_db,
      report.max_reduction_db, report.loudness, report.true_peak_db, file_peak_db, held_db);
  std::printf(
      "gen_music: synthesis %.2f s, mastering %.2f s, encoding %.2f s, total %.2f s (%d threads)\n",
      synth_time, master_time, encode_time, seconds_since(start), threads);
  return 0;
}
