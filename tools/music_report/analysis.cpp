/*
 * Turns an audio file into float samples and derives measurements from them: loudness, spectra,
 * stereo correlation, onsets, bar similarity, bass harmonics and key. The readers fill an Audio,
 * whose ok flag tells whether decoding succeeded, and the measuring functions take that Audio or a
 * Spectrum, Loudness_track or slot level list built from it. Times in seconds become sample ranges
 * through Audio::at, which clamps, so a stretch outside the audio shrinks or becomes empty. The
 * frame-based analyses share one in-place fft, whose twiddle tables persist per thread between
 * calls. The last two functions list the times and frequency bands of picture events, which
 * onset_near can take as its expected moment (once converted to seconds) and band.
 */
#include "analysis.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "loudness.h"
#include "scenes/on_screen_text.h"

namespace {

constexpr double pi = std::numbers::pi;

// Takes its argument by value because nth_element reorders it. An even count yields the upper of
// the two middle values, so {1, 2, 3, 4} gives 3; an empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + mid, v.end());
  return v[mid];
}

}  // namespace

// The result may equal left.size(), so it serves as the end of a half-open range but not always as
// an index. Clamping happens before the cast because converting a negative double to size_t is
// undefined. Equal times give equal indices, so adjacent stretches neither overlap nor leave a
// gap.
size_t Audio::at(double seconds) const {
  const double i = std::round(seconds * static_cast<double>(rate));
  return static_cast<size_t>(std::clamp(i, 0.0, static_cast<double>(left.size())));
}

Audio decode_mp3(const std::string& path, bool gapless) {
  Audio d;
  mpg123_init();
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return d;
  mpg123_param(mh, MPG123_FLAGS, (gapless ? MPG123_GAPLESS : 0) | MPG123_QUIET, 0);
  if (!gapless) mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  // Clearing the accepted formats and then adding back signed 16-bit alone is what lets the read
  // loop treat the raw bytes as int16_t.
  mpg123_format_none(mh);
  for (long rate : {44100L, 48000L, 32000L, 22050L}) {
    mpg123_format(mh, rate, MPG123_STEREO | MPG123_MONO, MPG123_ENC_SIGNED_16);
  }
  if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
    mpg123_delete(mh);
    return d;
  }
  int encoding = 0;
  mpg123_getformat(mh, &d.rate, &d.channels, &encoding);
  off_t length = mpg123_length(mh);
  // The length merely sizes the reservation. When it is unknown (negative) or inexact, push_back
  // still grows the vectors as needed.
  if (length > 0) {
    d.left.reserve(static_cast<size_t>(length));
    d.right.reserve(static_cast<size_t>(length));
  }
  std::vector<unsigned char> buffer(1 << 16);
  int r = MPG123_OK;
  // MPG123_NEW_FORMAT announces a format and is not a failure, so reading goes on; any other
  // status, including the normal end, leaves the loop after its bytes are stored.
  while (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
    size_t done = 0;
    r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
    const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data());
    const size_t values = done / 2;
    // Offset channels - 1 is the second value of a stereo frame and the same value again for mono,
    // so both sides get filled either way. Dividing by 32768 maps -32768 to -1.0 and 32767 to just
    // under 1.0.
    for (size_t i = 0; i + d.channels <= values; i += d.channels) {
      d.left.push_back(s[i] / 32768.0f);
      d.right.push_back(s[i + d.channels - 1] / 32768.0f);
    }
  }
  // An error midway keeps the samples decoded so far but leaves ok false, so callers must test ok
  // and not just the length.
  d.ok = r == MPG123_DONE && !d.left.empty();
  mpg123_close(mh);
  mpg123_delete(mh);
  return d;
}

Audio read_wav(const std::string& path) {
  Audio d;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  // Assembles a little-endian value: bytes 44 AC 00 00 (hex) give 44100. The top byte is widened
  // to unsigned before the shift, since shifting it as an int could reach the sign bit.
  auto u32 = [](const unsigned char* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
  };
  unsigned char header[12];
  bool ok = std::fread(header, 1, 12, f) == 12 && !std::memcmp(header, "RIFF", 4) &&
            !std::memcmp(header + 8, "WAVE", 4);
  int bits = 0;
  // Walks the chunks until the sample data, a short chunk header or an unsupported format. ok here
  // only steers the loop; d.ok stays false until at least one whole frame has been read.
  while (ok) {
    unsigned char chunk[8];
    if (std::fread(chunk, 1, 8, f) != 8) break;
    const uint32_t size = u32(chunk + 4);
    if (!std::memcmp(chunk, "fmt ", 4)) {
      unsigned char fmt[16];
      ok = size >= 16 && std::fread(fmt, 1, 16, f) == 16;
      d.channels = fmt[2] | fmt[3] << 8;
      d.rate = static_cast<long>(u32(fmt + 4));
      bits = fmt[14] | fmt[15] << 8;
      // Format tag 1 is plain PCM. A rejected format ends the loop with channels and rate already
      // filled in but d.ok false.
      ok = ok && (fmt[0] | fmt[1] << 8) == 1 && bits == 16 && (d.channels == 1 || d.channels == 2);
      if (ok && size > 16) std::fseek(f, static_cast<long>(size - 16), SEEK_CUR);
    } else if (!std::memcmp(chunk, "data", 4)) {
      // With no format chunk seen yet, channels is 0 and the frame count below would divide by
      // zero.
      if (!d.channels) break;
      std::vector<int16_t> samples(size / 2);
      // The count actually read decides the number of frames, so a file cut short still yields the
      // frames it has. Values go straight into int16_t, which relies on a little-endian host.
      const size_t got = std::fread(samples.data(), 2, samples.size(), f);
      const size_t frames = got / d.channels;
      d.left.resize(frames);
      d.right.resize(frames);
      for (size_t i = 0; i < frames; ++i) {
        d.left[i] = samples[i * d.channels] / 32768.0f;
        d.right[i] = samples[i * d.channels + d.channels - 1] / 32768.0f;
      }
      d.ok = frames > 0;
      break;
    } else {
      // RIFF chunks are padded to an even length: a 5-byte chunk is skipped as 6, or the next
      // header would be read one byte off.
      std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR);
    }
  }
  std::fclose(f);
  return d;
}

Audio read_audio(const std::string& path) {
  // The comparison is case-sensitive, so a name ending in .WAV goes to the MP3 decoder.
  const bool wav = path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
  return wav ? read_wav(path) : decode_mp3(path, true);
}

void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Puts the input in bit-reversed order, which the in-place stages below need. j is the reversal
  // of i, kept up to date by adding one from the top bit downwards: for n = 8 it runs 4, 2, 6, 1,
  // 5, 3, 7. The test i < j swaps each pair once; without it a second swap would undo the first.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Twiddle factors of the largest stage, kept per thread for the last size; stage `len` uses
  // every (n / len)-th of them. The products are written out, as std::complex's operator*
  // checks for infinities on every call.
  thread_local std::vector<double> wr, wi;
  // The tables are rebuilt whenever the size changes, so a thread alternating between two sizes
  // pays for the sines and cosines on every call.
  if (wr.size() != n / 2) {
    wr.resize(n / 2);
    wi.resize(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
      wr[k] = std::cos(2.0 * pi * static_cast<double>(k) / static_cast<double>(n));
      // The minus sign makes this the forward transform. No stage scales the result, so callers
      // apply their own 1/n.
      wi[k] = -std::sin(2.0 * pi * static_cast<double>(k) / static_cast<double>(n));
    }
  }
  // The standard guarantees that an array of std::complex<double> can be read as consecutive real
  // and imaginary doubles.
  double* x = reinterpret_cast<double*>(a.data());
  for (size_t len = 2; len <= n; len <<= 1) {
    const size_t stride = n / len, half = len / 2;
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < half; ++k) {
        double* u = x + 2 * (i + k);
        double* v = x + 2 * (i + k + half);
        const double c = wr[k * stride], s = wi[k * stride];
        const double tr = v[0] * c - v[1] * s, ti = v[0] * s + v[1] * c;
        // v is written first because both results need the old u.
        v[0] = u[0] - tr;
        v[1] = u[1] - ti;
        u[0] += tr;
        u[1] += ti;
      }
    }
  }
}

double stretch_lufs(const Audio& audio, double from, double to) {
  const size_t a = audio.at(from), b = audio.at(to);
  // An empty or reversed range never reaches the loudness code, where b - a would wrap around as
  // an unsigned value.
  if (b <= a) return -std::numeric_limits<double>::infinity();
  return integrated_loudness(audio.left.data() + a, audio.right.data() + a, b - a,
                             static_cast<int>(audio.rate));
}

// size must be a power of two for fft. The result holds bins 0 to size / 2 - 1, without the
// Nyquist bin. A stretch shorter than one frame produces no frames and an all-zero spectrum, and
// samples after the last whole frame are ignored.
Spectrum average_spectrum(const Audio& audio, double from, double to, size_t size) {
  Spectrum s;
  s.bin_hz = static_cast<double>(audio.rate) / static_cast<double>(size);
  s.mid.assign(size / 2, 0.0);
  s.side.assign(size / 2, 0.0);
  std::vector<double> window(size);
  double window_power = 0;
  for (size_t k = 0; k < size; ++k) {
    window[k] = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(k) / static_cast<double>(size));
    window_power += window[k] * window[k];
  }
  const size_t a = audio.at(from), b = audio.at(to);
  // Mid and side in one transform, as its real and imaginary parts: M[k] = (X[k] + X*[n-k]) / 2
  // and D[k] = (X[k] - X*[n-k]) / 2i.
  std::vector<std::complex<double>> x(size);
  int frames = 0;
  for (size_t start = a; start + size <= b; start += size / 2, ++frames) {
    for (size_t k = 0; k < size; ++k) {
      const double l = audio.left[start + k], r = audio.right[start + k];
      x[k] = {0.5 * (l + r) * window[k], 0.5 * (l - r) * window[k]};
    }
    fft(x);
    for (size_t k = 0; k < size / 2; ++k) {
      // The modulo pairs bin 0 with itself; size - 0 would be one past the end.
      const std::complex<double> p = x[k], q = std::conj(x[(size - k) % size]);
      // p + q is twice the mid's transform, so its squared magnitude is four times too large,
      // hence the 0.25; the same holds for p - q and the side.
      s.mid[k] += 0.25 * std::norm(p + q);
      s.side[k] += 0.25 * std::norm(p - q);
    }
  }
  // Scaled so that a bin sum is the mean square of the signal in that band.
  const double scale = frames ? 2.0 / (window_power * static_cast<double>(size) * frames) : 0.0;
  // By Parseval, the squared bins of a frame sum to size times the windowed energy, which the
  // scale divides out. Its 2 stands in for the mirrored negative frequencies that are not stored.
  // A full-scale mid sine therefore sums to about 0.5 over its bins.
  for (size_t k = 0; k < size / 2; ++k) {
    s.mid[k] *= scale;
    s.side[k] *= scale;
  }
  return s;
}

double band_power(const std::vector<double>& power, double bin_hz, double low_hz, double high_hz) {
  double sum = 0;
  // Bin 0 is left out, so a constant offset never counts. The upper limit is exclusive, so
  // adjoining bands share no bin.
  for (size_t k = 1; k < power.size(); ++k) {
    const double f = static_cast<double>(k) * bin_hz;
    if (f >= low_hz && f < high_hz) sum += power[k];
  }
  return sum;
}

// Mid squared plus side squared equals (L² + R²) / 2, so this is the mean of the two channels'
// powers, not their sum.
double band_energy(const Spectrum& spectrum, double low_hz, double high_hz) {
  return band_power(spectrum.mid, spectrum.bin_hz, low_hz, high_hz) +
         band_power(spectrum.side, spectrum.bin_hz, low_hz, high_hz);
}

double rolloff_hz(const Spectrum& spectrum, double fraction) {
  const double total = band_energy(spectrum, 20.0, 1e9);
  if (total <= 0) return 0.0;
  double sum = 0;
  for (size_t k = 1; k < spectrum.mid.size(); ++k) {
    const double f = static_cast<double>(k) * spectrum.bin_hz;
    if (f < 20.0) continue;
    sum += spectrum.mid[k] + spectrum.side[k];
    if (sum >= fraction * total) return f;
  }
  // Reached if rounding keeps the running sum just short of the target, as band_energy adds the
  // bins in another order. The value is half the sample rate.
  return static_cast<double>(spectrum.mid.size()) * spectrum.bin_hz;
}

std::vector<Window_correlation> low_band_correlation(const Audio& audio, double cutoff_hz,
                                                     double window) {
  // Eighth-order Butterworth: four sections with the poles' quality factors.
  struct Section {
    // Coefficients already divided by a0, then the two delayed values of a transposed direct form
    // II filter. run must see every sample in order, since each output depends on that state.
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double run(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };
  std::array<Section, 4> sections;
  const double w0 = 2 * pi * cutoff_hz / static_cast<double>(audio.rate);
  for (int k = 0; k < 4; ++k) {
    // Gives quality factors of about 2.56, 0.90, 0.60 and 0.51. Cascaded, the four sections have
    // the flat Butterworth passband, which four equal ones would not.
    const double q = 1.0 / (2.0 * std::sin((2 * k + 1) * pi / 16.0));
    const double alpha = std::sin(w0) / (2 * q), c = std::cos(w0), a0 = 1 + alpha;
    sections[k] = {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
  }
  // Each channel gets its own copy because the sections carry filter memory. That memory runs on
  // across window boundaries, so only the start of the audio shows a settling transient.
  std::array<Section, 4> left = sections, right = sections;
  const size_t length = static_cast<size_t>(window * static_cast<double>(audio.rate));
  std::vector<Window_correlation> result;
  double lr = 0, ll = 0, rr = 0;
  for (size_t i = 0; i < audio.left.size(); ++i) {
    double l = audio.left[i], r = audio.right[i];
    for (Section& s : left) l = s.run(l);
    for (Section& s : right) r = s.run(r);
    lr += l * r;
    ll += l * l;
    rr += r * r;
    // A window is reported once full, so a shorter remainder at the end gives no entry.
    if ((i + 1) % length == 0) {
      Window_correlation w;
      w.from = static_cast<double>(i + 1 - length) / static_cast<double>(audio.rate);
      // No mean is subtracted. If either side is silent the ratio is undefined, and 0 is reported
      // instead.
      w.correlation = ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 0.0;
      // The added 1e-30 keeps the logarithm finite: silence reads -300 dB.
      w.level_db = 10.0 * std::log10((ll + rr) / (2.0 * static_cast<double>(length)) + 1e-30);
      result.push_back(w);
      lr = ll = rr = 0;
    }
  }
  return result;
}

Loudness_track::Loudness_track(const Audio& audio) {
  const size_t hop = static_cast<size_t>(hop_seconds * static_cast<double>(audio.rate));
  // Rounds up so that a partial last hop has a slot: at 44100 Hz, 10000 samples with a hop of 4410
  // need 3. The indexing below relies on k_weighted returning no more samples than it was given.
  energy.assign((audio.left.size() + hop - 1) / hop, 0.0);
  for (const std::vector<float>* channel : {&audio.left, &audio.right}) {
    const std::vector<float> weighted =
        k_weighted(channel->data(), channel->size(), static_cast<int>(audio.rate));
    for (size_t i = 0; i < weighted.size(); ++i) {
      energy[i / hop] += static_cast<double>(weighted[i]) * weighted[i];
    }
  }
  samples_per_hop = static_cast<double>(hop);
}

double Loudness_track::lufs(double from, double to) const {
  // Times snap to the nearest hop: 0.26 to 0.5 covers hops 3 and 4, while 0.31 to 0.34 snaps to an
  // empty range and gives -inf.
  const size_t a = static_cast<size_t>(std::max(0.0, std::round(from / hop_seconds)));
  const size_t b =
      std::min(energy.size(), static_cast<size_t>(std::max(0.0, std::round(to / hop_seconds))));
  double sum = 0;
  for (size_t h = a; h < b; ++h) sum += energy[h];
  if (b <= a || sum <= 0) return -std::numeric_limits<double>::infinity();
  // The two channels' energies are summed and divided by the samples of one channel, as BS.1770
  // weights left and right by 1 each; -0.691 is that standard's offset.
  return -0.691 + 10.0 * std::log10(sum / (static_cast<double>(b - a) * samples_per_hop));
}

double seconds_at_or_above(const Loudness_track& track, double from, double to, double threshold) {
  double seconds = 0;
  // The half-hop margin absorbs the drift of repeated addition. Ten steps of 0.1 from 0 land just
  // below 1.0, and without the margin a stretch of 1 s would count an eleventh hop.
  for (double t = from; t + 0.5 * track.hop_seconds < to; t += track.hop_seconds) {
    const double a = std::max(from, t - 1.5), b = std::min(to, t + 1.5);
    if (track.lufs(a, b) >= threshold) seconds += track.hop_seconds;
  }
  return seconds;
}

std::vector<double> slot_levels(const Audio& audio, double bar_seconds, int bars, int slots) {
  std::vector<double> levels;
  for (int bar = 0; bar < bars; ++bar) {
    for (int j = 0; j < slots; ++j) {
      // Computed from the indices, not accumulated, so rounding does not build up over many bars.
      // With 2 s bars and 16 slots, bar 3 slot 4 starts at 3.25 * 2 = 6.5 s.
      const double start = (bar + static_cast<double>(j) / slots) * bar_seconds;
      const size_t a = audio.at(start), b = audio.at(start + bar_seconds / slots);
      double sum = 0;
      for (size_t i = a; i < b; ++i) {
        sum += static_cast<double>(audio.left[i]) * audio.left[i] +
               static_cast<double>(audio.right[i]) * audio.right[i];
      }
      // Slots beyond the end of the audio read -300 dB, the same as digital silence, so the list
      // has bars * slots entries however short the audio is.
      levels.push_back(b > a ? 10.0 * std::log10(sum / (2.0 * static_cast<double>(b - a)) + 1e-30)
                             : -300.0);
    }
  }
  return levels;
}

Bar_groups group_bars(const std::vector<std::vector<double>>& part_levels, int bars, int slots,
                      double tolerance_db, double floor_db) {
  Bar_groups result;
  result.group.assign(static_cast<size_t>(bars), -1);
  std::vector<std::vector<double>> representatives;
  std::vector<int> sizes, firsts;
  for (int bar = 0; bar < bars; ++bar) {
    // One bar's levels, all slots of the first part, then of the next. The layout is the same for
    // each bar, so vectors can be compared entry by entry.
    std::vector<double> levels;
    bool sound = false;
    for (const std::vector<double>& part : part_levels) {
      for (int j = 0; j < slots; ++j) {
        const size_t k = static_cast<size_t>(bar * slots + j);
        const double db = k < part.size() ? part[k] : -300.0;
        // Raising to the floor makes quiet levels equal: with a floor of -60, -75 and -200 do not
        // tell two bars apart.
        levels.push_back(std::max(db, floor_db));
        sound = sound || db > floor_db;
      }
    }
    // A bar with no level strictly above the floor keeps group -1 and is left out of the counts.
    if (!sound) continue;
    ++result.bars_with_sound;
    int found = -1;
    // Bars are compared with a group's first bar, which never changes, so groups cannot drift.
    // With 1 dB tolerance, levels of -10, -10.8 and -11.6 give two groups: the third bar is 1.6
    // from the first, although only 0.8 from the second.
    for (size_t g = 0; g < representatives.size() && found < 0; ++g) {
      bool same = true;
      for (size_t k = 0; k < levels.size() && same; ++k) {
        same = std::fabs(levels[k] - representatives[g][k]) <= tolerance_db;
      }
      if (same) found = static_cast<int>(g);
    }
    if (found < 0) {
      found = static_cast<int>(representatives.size());
      representatives.push_back(levels);
      sizes.push_back(0);
      firsts.push_back(bar);
    }
    ++sizes[static_cast<size_t>(found)];
    result.group[static_cast<size_t>(bar)] = found;
  }
  result.distinct = static_cast<int>(representatives.size());
  for (size_t g = 0; g < sizes.size(); ++g) {
    // The strict comparison gives ties to the group that appeared first.
    if (sizes[g] > result.most_used) {
      result.most_used = sizes[g];
      result.most_used_first = firsts[g];
    }
  }
  return result;
}

std::vector<double> onsets(const Audio& audio) {
  constexpr size_t size = 2048;
  const size_t hop = static_cast<size_t>(audio.rate / 100);
  std::vector<double> window(size);
  for (size_t k = 0; k < size; ++k) window[k] = 0.5 - 0.5 * std::cos(2 * pi * k / size);
  const double bin_hz = static_cast<double>(audio.rate) / size;
  // Starting at bin 1 or above and stopping short of size / 2 - 1 keeps the neighbours k - 1 and k
  // + 1 inside the arrays. At 44100 Hz the range is bins 2 to 742.
  const size_t low_bin = static_cast<size_t>(30.0 / bin_hz) + 1;
  const size_t high_bin = std::min(size / 2 - 1, static_cast<size_t>(16000.0 / bin_hz));
  // Log magnitudes (a full-scale sine reads log(1 + 100)); each frame is compared with the one
  // before, widened to the largest of three neighbouring bins.
  std::vector<double> previous(size / 2, 0.0), current(size / 2, 0.0), flux;
  std::vector<std::complex<double>> frame(size);
  for (size_t start = 0; start + size <= audio.left.size(); start += hop) {
    for (size_t k = 0; k < size; ++k) {
      frame[k] = 0.5 * (audio.left[start + k] + audio.right[start + k]) * window[k];
    }
    fft(frame);
    for (size_t k = 0; k < size / 2; ++k)
      current[k] = std::log1p(100.0 * std::abs(frame[k]) / (size / 4));
    double sum = 0;
    for (size_t k = low_bin; k < high_bin; ++k) {
      sum += std::max(0.0, current[k] - std::max({previous[k - 1], previous[k], previous[k + 1]}));
    }
    // The swap reuses both buffers; the stale values now in current are all overwritten by the
    // next frame.
    std::swap(previous, current);
    // The first frame has only zeros to be compared with, so its flux is recorded as 0. A sound
    // already present at the start is therefore not an onset.
    flux.push_back(flux.empty() ? 0.0 : sum);
  }
  std::vector<double> result;
  if (flux.size() < 3) return result;
  // A frame is an onset when it is the largest within 30 ms either side, exceeds the mean of
  // the 100 ms before and 70 ms after it by a tenth of the file's loud flux (its 95th
  // percentile; a full-scale partial appearing adds about 4.6), and comes at least 30 ms after
  // the last onset.
  std::vector<double> sorted = flux;
  std::sort(sorted.begin(), sorted.end());
  // At least 1: a steady sound's flux is rounding noise.
  const double delta = std::max(1.0, 0.1 * sorted[static_cast<size_t>(0.95 * (sorted.size() - 1))]);
  // Reaches are counted in hops of about 10 ms, so 3 stands for 30 ms.
  const size_t peak_reach = 3, before = 10, after = 7, gap = 3;
  size_t last = 0;
  bool any = false;
  for (size_t f = 1; f + 1 < flux.size(); ++f) {
    bool peak = true;
    // The conditional start avoids unsigned wrap-around near the beginning of the file.
    for (size_t g = f > peak_reach ? f - peak_reach : 0; g <= f + peak_reach && g < flux.size();
         ++g) {
      // Equal neighbours do not disqualify a frame, so a plateau passes at several frames; the gap
      // test below then drops those too close to the accepted one.
      if (flux[g] > flux[f]) peak = false;
    }
    if (!peak) continue;
    double mean = 0;
    size_t n = 0;
    // The mean includes the candidate itself, so n is at least 1.
    for (size_t g = f > before ? f - before : 0; g <= f + after && g < flux.size(); ++g, ++n)
      mean += flux[g];
    if (flux[f] < mean / n + delta) continue;
    if (any && f - last < gap) continue;
    // The frame's centre less half a hop: the flux compares it with the frame before.
    result.push_back((static_cast<double>(f * hop + size / 2) - 0.5 * hop) / audio.rate);
    last = f;
    any = true;
  }
  return result;
}

Harmonics fundamental_against_second(const Audio& audio, double from, double to) {
  constexpr size_t size = 16384;
  const double bin_hz = static_cast<double>(audio.rate) / size;
  std::vector<double> window(size);
  for (size_t k = 0; k < size; ++k) window[k] = 0.5 - 0.5 * std::cos(2 * pi * k / size);
  const size_t a = audio.at(from), b = audio.at(to);
  std::vector<std::complex<double>> frame(size);
  std::vector<double> power(size / 2), differences, fundamentals;
  double loudest = 0;
  std::vector<std::pair<double, double>> found;  // (frame power, difference) before gating
  for (size_t start = a; start + size <= b; start += size / 2) {
    double energy = 0;
    for (size_t k = 0; k < size; ++k) {
      const double x = 0.5 * (audio.left[start + k] + audio.right[start + k]);
      frame[k] = x * window[k];
      energy += x * x;
    }
    fft(frame);
    for (size_t k = 0; k < size / 2; ++k) power[k] = std::norm(frame[k]);
    // Level at a frequency: the power of the Hann window's main lobe (five bins) around the
    // largest bin within half a semitone, which does not depend on where the partial falls
    // between bins.
    auto peak_bin = [&](double hz) {
      // A factor of 1.03 is about half a semitone. The lower limit stays well above bin 2 for the
      // frequencies searched at 44100 Hz (38 Hz starts at bin 13), and the upper one stops at
      // size() - 3, so level can read two bins either side.
      const size_t lo = static_cast<size_t>(hz / 1.03 / bin_hz),
                   hi = std::min(power.size() - 3, static_cast<size_t>(hz * 1.03 / bin_hz) + 1);
      size_t best_bin = lo;
      for (size_t k = lo; k <= hi; ++k) {
        if (power[k] > power[best_bin]) best_bin = k;
      }
      return best_bin;
    };
    auto level = [&](double hz) {
      const size_t k = peak_bin(hz);
      return power[k - 2] + power[k - 1] + power[k] + power[k + 1] + power[k + 2];
    };
    double best = 0, best_hz = 0;
    // Tries candidates a quarter semitone apart. Summing the amplitudes of four harmonics lets a
    // note be found even when its second harmonic is louder than its fundamental; picking the
    // strongest peak would land an octave too high.
    for (double hz = 38.0; hz <= 80.0; hz *= std::exp2(1.0 / 48.0)) {
      double sum = 0;
      for (int h = 1; h <= 4; ++h) sum += std::sqrt(level(hz * h));
      if (sum > best) {
        best = sum;
        best_hz = hz;
      }
    }
    // A silent frame is skipped before anything is stored, which keeps found and fundamentals in
    // step, index for index.
    if (best <= 0) continue;
    // The fundamental's frequency from its peak and neighbours (parabola through the log power).
    const size_t k = peak_bin(best_hz);
    // These a and b are log powers and hide the sample bounds of the same names until the end of
    // the loop body.
    const double a = std::log(power[k - 1] + 1e-30), b = std::log(power[k] + 1e-30),
                 c = std::log(power[k + 1] + 1e-30);
    // The offset is in bins from k, towards the larger neighbour: log powers 1, 3, 2 give 0.5 * (1
    // - 2) / (1 - 6 + 2), about +0.17. Clamping keeps it within the peak's own bin.
    const double offset = std::clamp(0.5 * (a - c) / (a - 2 * b + c), -0.5, 0.5);
    best_hz = (static_cast<double>(k) + offset) * bin_hz;
    const double diff = 10.0 * std::log10((level(best_hz) + 1e-30) / (level(2 * best_hz) + 1e-30));
    found.push_back({energy, diff});
    fundamentals.push_back(best_hz);
    loudest = std::max(loudest, energy);
  }
  Harmonics h;
  std::vector<double> kept_hz;
  // Gating has to wait until all frames are measured, as the loudest one is not known before.
  // Quiet tails and gaps then do not sway the medians.
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].first > loudest * 1e-3) {  // frames within 30 dB of the loudest
      differences.push_back(found[i].second);
      kept_hz.push_back(fundamentals[i]);
    }
  }
  // Without usable frames both medians are 0, so frames is what tells that case from a true 0 dB
  // difference. The medians are taken separately and may come from different frames.
  h.frames = static_cast<int>(differences.size());
  h.fundamental_minus_second_db = median(differences);
  h.fundamental_hz = median(kept_hz);
  return h;
}

std::string Key::name() const {
  constexpr const char* names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};
  // tonic indexes the table directly and must be 0 to 11. Black keys are named as sharps, never as
  // flats.
  return std::string(names[tonic]) + (minor ? " minor" : " major");
}

Key estimate_key(const Spectrum& s) {
  constexpr std::array<double, 12> major = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                            2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
  constexpr std::array<double, 12> minor = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                            2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
  std::array<double, 12> chroma{};
  for (size_t k = 1; k < s.mid.size(); ++k) {
    const double f = static_cast<double>(k) * s.bin_hz;
    if (f < 80.0 || f > 2000.0) continue;
    // MIDI note number: 440 Hz gives 69, and 69 modulo 12 is 9, which is A with C as 0.
    const double note = 69.0 + 12.0 * std::log2(f / 440.0);
    const int pc = static_cast<int>(std::lround(note)) % 12;
    // Adds amplitude, not power, so a few loud partials dominate the chroma less.
    chroma[static_cast<size_t>((pc + 12) % 12)] += std::sqrt(s.mid[k]);
  }
  auto correlate = [&](const std::array<double, 12>& profile, int tonic) {
    double mx = 0, my = 0;
    for (int i = 0; i < 12; ++i) {
      mx += chroma[i];
      my += profile[i];
    }
    mx /= 12;
    my /= 12;
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < 12; ++i) {
      // Rotating the chroma lines up pitch class tonic with entry 0 of the profile. The means need
      // no rotation, as the order does not affect them.
      const double x = chroma[(i + tonic) % 12] - mx, y = profile[i] - my;
      sxy += x * y;
      sxx += x * x;
      syy += y * y;
    }
    return sxx > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
  };
  Key best;
  // Below the lowest possible correlation of -1, so the first key tried is always accepted.
  best.correlation = -2;
  double second = -2;
  for (int tonic = 0; tonic < 12; ++tonic) {
    for (bool is_minor : {false, true}) {
      const double c = correlate(is_minor ? minor : major, tonic);
      if (c > best.correlation) {
        // The displaced best becomes the runner-up, which keeps the margin right whatever order
        // the keys come in. A silent spectrum correlates 0 with all of them and returns C major
        // with margin 0, so the margin shows that the key means nothing.
        second = best.correlation;
        best.tonic = tonic;
        best.minor = is_minor;
        best.correlation = c;
      } else if (c > second) {
        second = c;
      }
    }
  }
  best.margin = best.correlation - second;
  return best;
}

Onset onset_near(const Audio& audio, double expected, double window, double low_hz,
                 double high_hz) {
  Onset result{expected, 0.0};
  const double rate = static_cast<double>(audio.rate);
  // A stretch wider than the search window, its ends tapered over 10 ms.
  const size_t a = audio.at(expected - window - 0.1), b = audio.at(expected + window + 0.1);
  // Too little audio returns the expected time itself with strength 0.
  if (b <= a + 8) return result;
  const size_t length = b - a;
  size_t n = 1;
  while (n < length) n <<= 1;
  std::vector<std::complex<double>> x(n, 0.0);
  const size_t taper = static_cast<size_t>(0.010 * rate);
  for (size_t i = 0; i < length; ++i) {
    // Distance to the nearer end, so one formula fades in and out.
    const size_t edge = std::min(i, length - 1 - i);
    const double w =
        edge < taper ? 0.5 - 0.5 * std::cos(pi * static_cast<double>(edge) / taper) : 1.0;
    x[i] = 0.5 * (audio.left[a + i] + audio.right[a + i]) * w;
  }
  // The analytic signal of the band: positive frequencies only, doubled, with band edges that
  // fade over a third of an octave (a sharp edge would ring ahead of the onset).
  fft(x);
  // The weight is 0.5 exactly at the band edge (ratio 1), and reaches 1 a sixth of an octave
  // inside and 0 a sixth outside.
  auto edge = [](double ratio) {  // ratio > 1 inside the band
    const double octaves = std::log2(ratio);
    if (octaves >= 1.0 / 6.0) return 1.0;
    if (octaves <= -1.0 / 6.0) return 0.0;
    return 0.5 - 0.5 * std::cos(pi * (octaves + 1.0 / 6.0) * 3.0);
  };
  for (size_t k = 0; k < n; ++k) {
    const double f = static_cast<double>(k) * rate / static_cast<double>(n);
    // The test for k == 0 also shields high_hz / f from a division by zero.
    const double w = k == 0 || k >= n / 2 ? 0.0 : 2.0 * edge(f / low_hz) * edge(high_hz / f);
    x[k] = std::conj(x[k] * w);
  }
  fft(x);  // the inverse, by conjugation; the envelope ignores the sign and the 1/n scale
  // Amplitude envelope, smoothed forwards and backwards over 1 ms.
  const double k = 1.0 - std::exp(-1.0 / (0.001 * rate));
  std::vector<double> env(length);
  double e = 0;
  // Each pass is a one-pole smoother that lags by itself. Running it backwards over its own output
  // cancels the lag, so the steepest point is not shifted late.
  for (size_t i = 0; i < length; ++i) env[i] = e += k * (std::abs(x[i]) - e);
  e = 0;
  for (size_t i = length; i-- > 0;) env[i] = e += k * (env[i] - e);
  // From here positions count from a, the start of the stretch; a is added back when the time is
  // returned.
  const size_t lo = audio.at(expected - window) - a, hi = audio.at(expected + window) - a;
  const size_t step = static_cast<size_t>(0.0005 * rate) + 1;  // slope over 1 ms
  double steepest = -1;
  size_t at = lo;
  // The limits keep both i - step and i + step inside the envelope.
  for (size_t i = std::max(lo, step); i < hi && i + step < length; ++i) {
    const double slope = env[i + step] - env[i - step];
    if (slope > steepest) {
      steepest = slope;
      at = i;
    }
  }
  // Strength: the envelope 10 ms after the rise against 10 ms before it.
  const size_t d = static_cast<size_t>(0.010 * rate);
  // Positions beyond the stretch fall back to its first or last sample. Only the ratio is used, so
  // the unscaled envelope does no harm: a tenfold rise reads 20 dB.
  const double before = env[at > d ? at - d : 0], after = env[std::min(length - 1, at + d)];
  result.seconds = static_cast<double>(a + at) / rate;
  result.strength_db = 20.0 * std::log10((after + 1e-12) / (before + 1e-12));
  return result;
}

double finale_wave_wrap(int k) {
  return 52.0 + 0.33 + std::pow(static_cast<double>(k), 1.0 / 6.0) / 1.33;
}

// Events are grouped by kind, not sorted by time: the hard cut at 44 comes before the tunnel at
// 10. Times are in patterns, whereas onset_near expects seconds.
std::vector<Picture_event> picture_events() {
  std::vector<Picture_event> events;
  // The opening scene's title bands before the drop: an echoing band is sharpest at the centre
  // of its echo, a still band appears at once.
  for (const TitleBand& band : title_bands) {
    // Stopping here instead of skipping relies on title_bands being ordered by from.
    if (band.from >= 2.0) break;
    if (band.motion == BandMotion::echo) events.push_back({"title band", band.centre, 1500, 8000});
    if (band.motion == BandMotion::still && band.zoom_centre == 0) {
      events.push_back({"title band", band.from, 1500, 8000});
    }
  }
  events.push_back({"main title arrives", 1.0, 30, 200});
  events.push_back({"zoom flash", 1.25, 5000, 14000});
  for (double at : {2.0, 12.0, 20.0, 34.0, 44.0}) events.push_back({"hard cut", at, 2000, 16000});
  // The tunnel follows the cube shell's build, where the kick and bass were out: the first kick
  // and the impact open the low band.
  events.push_back({"tunnel", 10.0, 30, 400});
  // Seven bursts a quarter pattern apart, from 20.1875 to 21.6875.
  for (int k = 0; k < 7; ++k) events.push_back({"burst", 20.1875 + k / 4.0, 4000, 16000});
  // The greetings scene, from pattern 22: each name appears at the start of its window.
  for (const GreetingWindow& w : greeting_windows) {
    events.push_back({"greeting", 22.0 + w.start, 1500, 8000});
  }
  for (double at : {36.5, 37.0, 37.5}) events.push_back({"backdrop cut", at, 5000, 14000});
  for (double at : {38.5, 39.0, 39.5}) events.push_back({"strip jump", at, 5000, 14000});
  // The wave's wraps while they are at least 75 ms apart; later ones blur into a buzz.
  for (int k = 1; k <= 16; ++k) events.push_back({"wave wrap", finale_wave_wrap(k), 1500, 8000});
  return events;
}
