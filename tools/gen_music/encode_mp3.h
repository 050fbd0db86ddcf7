// MP3 encoding with LAME: MPEG-1 Layer III, constant bit rate, with the LAME/Xing header frame
// first, so gapless decoders drop the encoder delay and padding and start at sample 0.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                                int rate, int kbps, int quality);
