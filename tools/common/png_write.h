// PNG output for the tools and tests.
#pragma once

// Writes an 8-bit RGB image; bottom_up when row 0 of `rgb` is the bottom row (glReadPixels).
bool write_png(const char* path, int width, int height, const unsigned char* rgb, bool bottom_up);
