/*
 * Turns 16-bit stereo samples into a complete MP3 in memory and decodes such a file back to floats
 * to check its length. Encoding sets LAME up twice with the same settings, once to read a value
 * and once to encode in chunks, flush and overwrite the first frame. Encoder errors end the
 * process, while decoding reports failure as false.
 */
#include "encode_mp3.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The caller owns the returned handle and must lame_close it.
lame_global_flags* encoder(int rate, int kbps, int quality, float scale) {
  lame_global_flags* gf = lame_init();
  lame_set_in_samplerate(gf, rate);
  lame_set_out_samplerate(gf, rate);
  lame_set_num_channels(gf, 2);
  lame_set_mode(gf, JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, kbps);
  lame_set_quality(gf, quality);
  lame_set_bWriteVbrTag(gf, 1);
  lame_set_scale(gf, scale);
  if (lame_init_params(gf) < 0) {
    std::fprintf(stderr, "gen_music: LAME rejected the encoder settings\n");
    std::exit(1);
  }
  return gf;
}

}  // namespace

std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                                int rate, int kbps, int quality) {
  // LAME scales what it is given by a factor of its own (0.97 in this version) to keep decoders
  // from clipping; the master has set the level and the peaks already, so the factor is undone.
  lame_global_flags* probe = encoder(rate, kbps, quality, 1.0f);
  // With 1 passed in, the value read back is LAME's own factor: 0.97 gives a scale of about 1.031,
  // and the two multiply to 1.
  const float own_scale = lame_get_scale(probe);
  lame_close(probe);
  lame_global_flags* gf = encoder(rate, kbps, quality, own_scale > 0 ? 1.0f / own_scale : 1.0f);
  std::vector<uint8_t> mp3;
  constexpr int chunk = 1152 * 32;
  // LAME's worst case of 1.25 bytes per sample plus 7200: 53280 bytes for a chunk of 36864.
  std::vector<uint8_t> buffer(chunk * 5 / 4 + 7200);
  // The left side sets the length, so right must hold at least as many samples.
  for (size_t pos = 0; pos < left.size(); pos += chunk) {
    const int count = static_cast<int>(std::min<size_t>(chunk, left.size() - pos));
    const int bytes = lame_encode_buffer(gf, left.data() + pos, right.data() + pos, count,
                                         buffer.data(), static_cast<int>(buffer.size()));
    if (bytes < 0) {
      std::fprintf(stderr, "gen_music: LAME encoding failed (%d)\n", bytes);
      std::exit(1);
    }
    mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
  }
  const int tail = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
  if (tail > 0) mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + tail);
  // The first frame the encoder wrote is a placeholder of the header's size; fill it in now
  // that the frame count, delay and padding are known.
  std::vector<uint8_t> tag(8192);
  // This must follow the flush, which settles the totals, and precede lame_close.
  const size_t tag_bytes = lame_get_lametag_frame(gf, tag.data(), tag.size());
  if (tag_bytes == 0 || tag_bytes > mp3.size()) {
    std::fprintf(stderr, "gen_music: LAME wrote no header frame\n");
    std::exit(1);
  }
  std::memcpy(mp3.data(), tag.data(), tag_bytes);
  lame_close(gf);
  return mp3;
}

bool decode_mp3(const std::vector<uint8_t>& mp3, size_t samples, std::vector<float>& left,
                std::vector<float>& right) {
  if (mpg123_init() != MPG123_OK) return false;
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return false;
  mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
  mpg123_format_none(mh);
  // After format_none this is the sole format accepted, so a file at another rate fails instead of
  // being converted.
  mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  left.clear();
  right.clear();
  left.reserve(samples);
  right.reserve(samples);
  bool ok =
      mpg123_open_feed(mh) == MPG123_OK && mpg123_feed(mh, mp3.data(), mp3.size()) == MPG123_OK;
  std::vector<unsigned char> buffer(1 << 16);
  while (ok) {
    size_t done = 0;
    const int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
    const int16_t* pcm = reinterpret_cast<const int16_t*>(buffer.data());
    // done counts bytes: 65536 give 32768 values, or 16384 left/right pairs.
    for (size_t i = 0; i + 1 < done / 2; i += 2) {
      left.push_back(pcm[i] / 32768.0f);
      right.push_back(pcm[i + 1] / 32768.0f);
    }
    // The whole file was fed at once, so a request for more input means the end.
    if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
    // NEW_FORMAT announces the stream's format and is no error; reading goes on.
    ok = r == MPG123_OK || r == MPG123_NEW_FORMAT;
  }
  mpg123_delete(mh);
  return ok && left.size() == samples;
}
