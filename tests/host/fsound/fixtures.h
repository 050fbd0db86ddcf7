// Test fixtures for the sound component: PCM signals, MP3 and WAV files made at test time, and
// child processes that run the component in isolation.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Interleaved 16-bit PCM.
struct Pcm {
  int rate = 44100;
  int channels = 2;
  std::vector<int16_t> samples;
  int frames() const { return int(samples.size()) / channels; }
};

// A rising chirp (about 150 Hz to 3 kHz over the whole length), louder on the left, that starts
// at a non-zero value so the very first sample is recognisable.
Pcm make_chirp(int rate, int channels, int frames);

// Encodes pcm with LAME at kbps, the LAME tag (encoder delay and padding, frame count and stream
// size) in the first frame unless info_frame is false. LAME leaves the tag out when frames are
// too small for it (below 64 kbps at 22050 Hz mono).
std::vector<uint8_t> encode_mp3(const Pcm& pcm, int kbps, bool info_frame = true);

// Byte offsets of the MPEG frames of an undamaged MP3 made by encode_mp3, in order, the Info
// frame first when there is one.
std::vector<size_t> frame_starts(const std::vector<uint8_t>& mp3);

// A RIFF WAVE file holding pcm.
std::vector<uint8_t> make_wav(const Pcm& pcm);

// count bytes from a fixed-seed generator.
std::vector<uint8_t> random_bytes(int count, unsigned seed);

void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// Sets the size of the file at path (made if absent) to bytes; bytes added are zeros that
// take no disk space (a sparse file). 0 on success.
int resize_sparse(const std::string& path, off_t bytes);
std::vector<uint8_t> read_file(const std::string& path);
std::vector<int16_t> read_samples(const std::string& path);

// A fresh empty directory, removed with its contents when the object goes away.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// How a child process ended: status is the exit code, or 128 + signal number when killed.
struct ChildResult {
  int status = -1;
  std::string out;  // everything the child wrote to standard output
  std::string err;  // everything it wrote to standard error
};

// Runs body in a forked child with its own standard output and error captured; the child ends
// with status 0 when body returns. Killed after timeout_s seconds.
ChildResult run_child(const std::function<void()>& body, int timeout_s = 60);

// In a child: unless ok, reports what to standard error and ends with status 3.
void require(bool ok, const std::string& what);

void sleep_ms(int ms);
double seconds_now();  // monotonic clock
