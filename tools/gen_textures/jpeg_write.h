// Baseline colour JPEG output through libjpeg.
#pragma once

#include "image.h"

// Writes img as a 3-component baseline JFIF file at `quality` (1..100). Channels are clamped to
// 0..1 and rounded to 8 bits. `full_chroma` stores colour at full resolution (4:4:4) instead of
// libjpeg's default 2x2 chroma subsampling. Returns false if the file cannot be written.
bool write_jpeg(const char* path, const Image& img, int quality, bool full_chroma);

// The 8-bit RGB bytes write_jpeg would encode, row by row from the top.
void to_rgb8(const Image& img, unsigned char* out);
