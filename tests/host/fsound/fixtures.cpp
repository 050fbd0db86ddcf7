/*
 * Makes the inputs for the sound tests, moves them to and from disk, and runs code in a forked
 * child whose result can be checked. A Pcm from make_chirp goes through encode_mp3 or make_wav
 * into bytes, which write_file stores, often in a TempDir. run_child forks, collects both output
 * streams until they end, and only then reaps the child. require is the child's way to give up:
 * its message and status 3 come back in the ChildResult.
 */
#include "fixtures.h"

#include <fcntl.h>
#include <lame/lame.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

Pcm make_chirp(int rate, int channels, int frames) {
  Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  // The cast comes first so that the product is computed in size_t, not int.
  pcm.samples.resize(size_t(frames) * channels);
  const double duration = double(frames) / rate;
  const double f0 = 150.0, f1 = 3000.0;
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    // The phase is the integral of a frequency that climbs linearly from f0 to f1, hence t squared
    // over twice the duration. Halfway through, the frequency is 1575 Hz.
    const double phase = 2.0 * M_PI * (f0 * t + (f1 - f0) * t * t / (2.0 * duration));
    for (int c = 0; c < channels; ++c) {
      const double amplitude = c == 0 ? 12000.0 : 8000.0;
      // A cosine starts at its peak: sample 0 is 12000 on the left and, with the half-radian
      // shift, 8000 * cos(0.5) = 7020 on the right.
      pcm.samples[size_t(i) * channels + c] = int16_t(amplitude * std::cos(phase + 0.5 * c));
    }
  }
  return pcm;
}

std::vector<uint8_t> encode_mp3(const Pcm& pcm, int kbps, bool info_frame) {
  lame_global_flags* gf = lame_init();
  lame_set_num_channels(gf, pcm.channels);
  lame_set_in_samplerate(gf, pcm.rate);
  // Without a fixed output rate LAME may choose a lower one to suit a small bitrate.
  lame_set_out_samplerate(gf, pcm.rate);
  lame_set_mode(gf, pcm.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(gf, kbps);
  lame_set_quality(gf, 2);
  lame_set_bWriteVbrTag(gf, info_frame ? 1 : 0);
  lame_init_params(gf);

  // LAME's worst case for one encode call is 1.25 * frames + 7200 bytes; the 16384 on top leave
  // room for the flush. 4410 frames give 12712 + 16384 = 29096 bytes.
  std::vector<uint8_t> out(size_t(1.25 * pcm.frames() + 7200) + 16384);
  int size = 0;
  if (pcm.channels == 2) {
    size = lame_encode_buffer_interleaved(gf, const_cast<short*>(pcm.samples.data()), pcm.frames(),
                                          out.data(), int(out.size()));
  } else {
    // Mono input has no right channel, so the same samples are passed for both pointers.
    size = lame_encode_buffer(gf, pcm.samples.data(), pcm.samples.data(), pcm.frames(), out.data(),
                              int(out.size()));
  }
  // The flush appends the frames LAME still holds, right behind the bytes already written.
  size += lame_encode_flush(gf, out.data() + size, int(out.size()) - size);
  out.resize(size_t(size));
  // The first frame LAME wrote is a placeholder for the tag; put the finished tag in its place.
  if (info_frame) {
    std::vector<uint8_t> tag(8192);
    // The tag holds totals that are known only after the flush, and it must be fetched before
    // lame_close frees the encoder. A size of 0 copies nothing.
    const size_t tag_size = lame_get_lametag_frame(gf, tag.data(), tag.size());
    std::copy(tag.begin(), tag.begin() + long(tag_size), out.begin());
  }
  lame_close(gf);
  return out;
}

std::vector<size_t> frame_starts(const std::vector<uint8_t>& mp3) {
  // Layer III only, as LAME writes it: MPEG-1 (1152 samples a frame) or MPEG-2 / 2.5 (576).
  static const int kMpeg1Kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                     112, 128, 160, 192, 224, 256, 320, 0};
  static const int kMpeg2Kbps[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                     64, 80, 96, 112, 128, 144, 160, 0};
  static const int kRates[4] = {44100, 48000, 32000, 0};
  std::vector<size_t> starts;
  size_t at = 0;
  // Walks from header to header; the walk ends at the first place without the 11 set sync bits or
  // with fewer than 4 bytes left.
  while (at + 4 <= mp3.size() && mp3[at] == 0xFF && (mp3[at + 1] & 0xE0) == 0xE0) {
    const int version = (mp3[at + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int* bitrates = version == 3 ? kMpeg1Kbps : kMpeg2Kbps;
    const int kbps = bitrates[mp3[at + 2] >> 4];
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
    const int rate = kRates[(mp3[at + 2] >> 2) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    // A zero from the tables gives no usable frame length, and a zero rate would be a division by
    // zero below.
    if (kbps == 0 || rate == 0) break;
    starts.push_back(at);
    // Rounded down, plus the padding bit: 128 kbps at 44100 Hz is 144 * 128000 / 44100 = 417
    // bytes, or 418 when padded.
    at += size_t((version == 3 ? 144 : 72) * kbps * 1000 / rate + ((mp3[at + 2] >> 1) & 1));
  }
  return starts;
}

// Appends the low bytes of value, least significant first: 16 in 4 bytes becomes 10 00 00 00 in
// hex.
static void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> make_wav(const Pcm& pcm) {
  const uint32_t data_bytes = uint32_t(pcm.samples.size() * 2);
  std::vector<uint8_t> out;
  for (char ch : std::string("RIFF")) out.push_back(uint8_t(ch));
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36.
  put_le(out, 36 + data_bytes, 4);
  for (char ch : std::string("WAVEfmt ")) out.push_back(uint8_t(ch));
  put_le(out, 16, 4);
  put_le(out, 1, 2);
  put_le(out, uint32_t(pcm.channels), 2);
  put_le(out, uint32_t(pcm.rate), 4);
  // Bytes per second: 44100 Hz stereo gives 176400.
  put_le(out, uint32_t(pcm.rate * pcm.channels * 2), 4);
  put_le(out, uint32_t(pcm.channels * 2), 2);
  put_le(out, 16, 2);
  for (char ch : std::string("data")) out.push_back(uint8_t(ch));
  put_le(out, data_bytes, 4);
  for (int16_t s : pcm.samples) put_le(out, uint16_t(s), 2);
  return out;
}

std::vector<uint8_t> random_bytes(int count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> out(static_cast<size_t>(count));
  // The standard fixes the mt19937 sequence, so a seed gives the same bytes with any standard
  // library; the low 8 bits of each value are kept.
  for (uint8_t& b : out) b = uint8_t(generator());
  return out;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int resize_sparse(const std::string& path, off_t bytes) {
  // There is no O_TRUNC, so existing content up to the new size stays.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const int result = ftruncate(fd, bytes);
  close(fd);
  return result;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<int16_t> read_samples(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  // An odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return out;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumatide-fsound-XXXXXX");
  // mkdtemp replaces the X characters in pattern itself. On failure path stays empty, which tells
  // the destructor to remove nothing.
  path = mkdtemp(pattern.data()) ? pattern : "";
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

// Does one read of at most 4096 bytes. At end of file or on an error into keeps its length, which
// run_child takes as the end of that pipe.
static void drain(int fd, std::string* into) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) into->append(buffer, size_t(got));
}

ChildResult run_child(const std::function<void()>& body, int timeout_s) {
  int out_pipe[2], err_pipe[2];
  ChildResult result;
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  // Text still buffered here would be copied into the child and turn up in its captured output.
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // An expired alarm kills the child with SIGALRM, signal 14 on Linux, so status becomes 142.
    alarm(unsigned(timeout_s));
    body();
    // _exit does not flush stdio, so this must come first; _exit also keeps the parent's exit
    // handlers from running in the child.
    fflush(stdout);
    _exit(0);
  }
  // While the parent held a write end, its own reads would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_pipes = 2;
  // Both pipes are served in one loop, so a child that fills one cannot block while the parent
  // waits on the other.
  while (open_pipes > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const size_t before = i == 0 ? result.out.size() : result.err.size();
      drain(fds[i].fd, i == 0 ? &result.out : &result.err);
      if ((i == 0 ? result.out.size() : result.err.size()) == before) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the slot can stay in the array.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void require(bool ok, const std::string& what) {
  if (ok) return;
  fprintf(stderr, "%s\n", what.c_str());
  // The message goes to standard error, but earlier standard output may still be buffered and
  // would be lost in _exit.
  fflush(stdout);
  _exit(3);
}

void sleep_ms(int ms) {
  // The nanosecond part must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
  const timespec duration = {ms / 1000, long(ms % 1000) * 1'000'000};
  nanosleep(&duration, nullptr);
}

double seconds_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}
