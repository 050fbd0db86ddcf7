// Decoding an MP3 for the tests, and a simple onset detector for its low band.
#pragma once

#include <string>
#include <vector>

struct Decoded {
  bool ok = false;
  long rate = 0;
  int channels = 0;
  std::vector<float> left, right;  // -1..1
};

// Whole file through libmpg123 as 16-bit stereo; `gapless` honours the LAME header.
Decoded decode_mp3(const std::string& path, bool gapless);

// Times in seconds where the band below about 200 Hz rises sharply (a kick or a low hit): its
// smoothed energy rises by at least `rise_db` within 12 ms to above `floor_db` (dBFS), and the
// rise is the largest within `separation` seconds before and after.
std::vector<double> low_onsets(const Decoded& audio, double rise_db, double floor_db,
                               double separation);
