// MP3 encoding with LAME: MPEG-1 Layer III, constant bit rate, with the LAME/Xing header frame
// first, so gapless decoders drop the encoder delay and padding and start at sample 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                                int rate, int kbps, int quality);

// The encoded file decoded again with libmpg123, gapless (as the demo's sound component plays
// it), into -1..1 floats; false if it does not decode to exactly `samples` samples per side.
bool decode_mp3(const std::vector<uint8_t>& mp3, size_t samples, std::vector<float>& left,
                std::vector<float>& right);
