// Writes a short stereo MP3 fixture with LAME: a quiet 440 Hz tone of the given length.
//   make_tone_mp3 OUT.mp3 SECONDS
#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_tone_mp3 OUT.mp3 SECONDS\n");
    return 2;
  }
  const int rate = 44100;
  const int frames = static_cast<int>(atof(argv[2]) * rate);
  std::vector<short> left(frames), right(frames);
  for (int i = 0; i < frames; ++i)
    left[i] = right[i] = static_cast<short>(3000 * sin(2 * M_PI * 440.0 * i / rate));

  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 128);
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) return 1;
  std::vector<unsigned char> mp3(frames * 5 / 4 + 7200 + 65536);
  int size = lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(), mp3.size());
  if (size < 0) return 1;
  size += lame_encode_flush(lame, mp3.data() + size, mp3.size() - size);
  FILE* out = fopen(argv[1], "wb");
  if (!out) return 1;
  fwrite(mp3.data(), 1, size, out);
  // The LAME/Xing tag frame goes at the very start, where gapless decoders look for it.
  unsigned char tag[2880];
  const size_t tag_size = lame_get_lametag_frame(lame, tag, sizeof tag);
  if (tag_size > 0 && tag_size <= sizeof tag) {
    fseek(out, 0, SEEK_SET);
    fwrite(tag, 1, tag_size, out);
  }
  fclose(out);
  lame_close(lame);
  return 0;
}
