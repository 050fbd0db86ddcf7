// Where the music is heard against the picture, from one run of the demo on the stand-in device:
//   sync_report MP3 RECORDING PROBE_LOG [EVENT_START_S EVENT_END_S]
// Every frame the device played is identified, sample for sample, in a gapless decode of MP3
// (libmpg123, as the sound component decodes it), so the music's position is known at every
// moment the device played it. Against the probe's log (the clock's origin, each frame's clock
// reading and each swap) it prints:
// - how long the program took to end after its last frame (Escape: one more frame, SDL_Quit);
// - start: when the music's first sample was heard, from the clock's origin (demo 0);
// - at each swap, two offsets, in ms of music heard minus demo seconds of the frame shown:
//   "at the swap" (what a viewer sees and hears: it includes the time the frame took to draw)
//   and "at the frame's clock reading" (the music's own error against the clock);
// - their spread over the run and its first and last ten seconds (drift);
// - with an event (a stop or stall, in seconds after the origin): the offsets before it, and
//   how long after its end the offset at the clock reading is back within one frame (16.7 ms)
//   to stay there for a second.
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr int kKeyFrames = 8;  // consecutive frames that identify a place in the music

std::vector<uint32_t> decode(const char* path, double seconds) {
  std::vector<uint32_t> frames;
  mpg123_init();
  int error = 0;
  mpg123_handle* d = mpg123_new(nullptr, &error);
  mpg123_param(d, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  mpg123_param(d, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
  mpg123_format_none(d);
  mpg123_format(d, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(d, path) != MPG123_OK) return frames;
  const size_t limit = size_t(seconds * 44100);
  uint32_t buffer[4096];
  size_t got = 0;
  while (frames.size() < limit) {
    const int result =
        mpg123_read(d, reinterpret_cast<unsigned char*>(buffer), sizeof buffer, &got);
    frames.insert(frames.end(), buffer, buffer + got / 4);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(d);
  return frames;
}

uint64_t key_at(const uint32_t* f) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < kKeyFrames; ++i) h = (h ^ f[i]) * 1099511628211ull;
  return h;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[size_t(p * double(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: sync_report MP3 RECORDING PROBE_LOG [EVENT_START_S EVENT_END_S]\n");
    return 2;
  }
  // The probe's log.
  FILE* log = fopen(argv[3], "r");
  long long origin = -1;
  if (log == nullptr || fscanf(log, "origin %lld\n", &origin) != 1 || origin < 0) {
    fprintf(stderr, "sync_report: no clock origin in %s\n", argv[3]);
    return 1;
  }
  std::vector<long long> swap_ns, reading_ns;  // each swap, and the frame's reading before it
  long long last_reading = -1, ended = -1;
  char kind;
  long long ns;
  while (fscanf(log, " %c %lld", &kind, &ns) == 2) {
    if (kind == 'c') last_reading = ns;
    if (kind == 'e') ended = ns;
    if (kind == 's' && last_reading >= 0) {
      swap_ns.push_back(ns);
      reading_ns.push_back(last_reading);
    }
  }
  fclose(log);
  // The device's recording.
  FILE* rec = fopen(argv[2], "rb");
  long long start = 0;
  double rate = 0;
  if (rec == nullptr || fscanf(rec, "%lld %lf", &start, &rate) != 2 || fgetc(rec) != '\n') {
    fprintf(stderr, "sync_report: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<uint32_t> played;
  uint32_t chunk[65536];
  for (size_t got; (got = fread(chunk, 4, 65536, rec)) > 0;)
    played.insert(played.end(), chunk, chunk + got);
  fclose(rec);
  const double run_s = played.size() / rate;
  const std::vector<uint32_t> music = decode(argv[1], run_s + 10);
  if (music.size() < kKeyFrames) {
    fprintf(stderr, "sync_report: cannot decode %s\n", argv[1]);
    return 1;
  }
  std::vector<std::pair<uint64_t, uint32_t>> keys;
  keys.reserve(music.size());
  for (size_t i = 0; i + kKeyFrames <= music.size(); ++i)
    keys.push_back({key_at(&music[i]), uint32_t(i)});
  std::sort(keys.begin(), keys.end());

  // Music frame played in each frame of the recording (-1: none: silence or not music).
  std::vector<int64_t> place(played.size(), -1);
  int64_t m = -1;
  size_t identified = 0;
  for (size_t k = 0; k < played.size(); ++k) {
    if (m >= 0 && size_t(m + 1) < music.size() && played[k] == music[size_t(m + 1)]) {
      place[k] = ++m;
    } else if (k + kKeyFrames <= played.size() && played[k] != 0) {
      const uint64_t key = key_at(&played[k]);
      auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, uint32_t(0)));
      int64_t best = -1;
      for (; it != keys.end() && it->first == key; ++it) {
        if (best < 0 || std::llabs(int64_t(it->second) - m) < std::llabs(best - m))
          best = it->second;
      }
      if (best >= 0) place[k] = m = best;
    }
    if (place[k] >= 0) ++identified;
  }
  // LUMATIDE_SYNC_JUMPS=1: every place where the music played does not follow on.
  if (const char* jumps = getenv("LUMATIDE_SYNC_JUMPS"); jumps && jumps[0] == '1') {
    for (size_t k = 1; k < played.size(); ++k) {
      if (place[k] != place[k - 1] + 1 && !(place[k] < 0 && place[k - 1] < 0))
        printf("jump at %.4f s from demo 0: %lld -> %lld\n",
               (start + k * 1e9 / rate - origin) * 1e-9, (long long)place[k - 1],
               (long long)place[k]);
    }
  }
  if (ended >= 0 && !swap_ns.empty())
    printf("ended %.1f ms after its last swap\n", (ended - swap_ns.back()) * 1e-6);
  printf("device: %.1f s played at %.1f Hz, %.2f %% of its frames identified as music\n", run_s,
         rate, 100.0 * identified / std::max<size_t>(played.size(), 1));

  // The music's first sample.
  for (size_t k = 0; k < played.size(); ++k) {
    if (place[k] == 0) {
      const double heard = start + k * 1e9 / rate;
      printf("start: sample 0 heard %+.2f ms from demo 0\n", (heard - origin) * 1e-6);
      break;
    }
    if (place[k] > 0) {
      printf("start: sample 0 never heard (the music began at frame %lld)\n", (long long)place[k]);
      break;
    }
  }

  // Offsets at each swap.
  const auto music_s_at = [&](long long t, double* s) {
    const double k = (t - start) * 1e-9 * rate;
    if (k < 0 || k >= double(played.size()) || place[size_t(k)] < 0) return false;
    *s = (double(place[size_t(k)]) + (k - std::floor(k))) / 44100.0;
    return true;
  };
  struct Offset {
    double demo_s, at_swap_ms, at_reading_ms;
  };
  std::vector<Offset> offsets;
  int unknown = 0;
  for (size_t i = 0; i < swap_ns.size(); ++i) {
    const double demo_s = (reading_ns[i] - origin) * 1e-9;
    double at_swap, at_reading;
    if (demo_s < 0 || !music_s_at(swap_ns[i], &at_swap) ||
        !music_s_at(reading_ns[i], &at_reading)) {
      ++unknown;
      continue;
    }
    offsets.push_back({demo_s, (at_swap - demo_s) * 1e3, (at_reading - demo_s) * 1e3});
  }
  const auto summary = [&](const char* label, double from_s, double to_s) {
    std::vector<double> swap, reading;
    int beyond = 0;
    for (const Offset& o : offsets) {
      if (o.demo_s < from_s || o.demo_s >= to_s) continue;
      swap.push_back(o.at_swap_ms);
      reading.push_back(o.at_reading_ms);
      if (std::fabs(o.at_swap_ms) > kFrameMs) ++beyond;
    }
    if (swap.empty()) return;
    printf(
        "%s: %zu swaps; at the swap %+.1f / %+.1f / %+.1f ms (min / median / max), %d beyond "
        "one frame; at the clock reading %+.1f / %+.1f / %+.1f ms\n",
        label, swap.size(), percentile(swap, 0), percentile(swap, 0.5), percentile(swap, 1), beyond,
        percentile(reading, 0), percentile(reading, 0.5), percentile(reading, 1));
  };
  summary("whole run", 0, 1e9);
  const double last_s = offsets.empty() ? 0 : offsets.back().demo_s;
  summary("first 10 s", 0, 10);
  summary("last 10 s", last_s - 10, 1e9);
  if (unknown) printf("%d swaps where no music was heard (silence) or before demo 0\n", unknown);
  if (argc >= 6) {
    const double event_start = atof(argv[4]), event_end = atof(argv[5]);
    summary("before the event", 0, event_start);
    summary("after the event", event_end, 1e9);
    // Back within one frame: the first swap after the event's end from which every offset at
    // the clock reading for a second is within one frame.
    for (size_t i = 0; i < offsets.size(); ++i) {
      if (offsets[i].demo_s < event_end) continue;
      bool stays = true;
      size_t j = i;
      for (; j < offsets.size() && offsets[j].demo_s < offsets[i].demo_s + 1; ++j)
        stays = stays && std::fabs(offsets[j].at_reading_ms) <= kFrameMs;
      if (stays && j > i) {
        printf("back within one frame %.3f s after the event's end\n",
               offsets[i].demo_s - event_end);
        break;
      }
    }
  }
  return 0;
}
