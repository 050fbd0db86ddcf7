// PNG output for the tools and tests.
#pragma once
#include <vector>

// Writes an 8-bit RGB image; bottom_up when row 0 of `rgb` is the bottom row (glReadPixels).
// `level` is zlib's compression level (1 is fastest, 9 smallest); -1 keeps libpng's default.
bool write_png(const char* path, int width, int height, const unsigned char* rgb, bool bottom_up,
               int level = -1);

// The same file's bytes, into `out` (replacing its contents).
bool encode_png(std::vector<unsigned char>& out, int width, int height, const unsigned char* rgb,
                bool bottom_up, int level = -1);
