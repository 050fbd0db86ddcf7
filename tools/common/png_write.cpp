/*
 * Encodes packed 8-bit RGB rows as PNG, into a file or a byte vector. Both entry points create the
 * libpng structs, attach their own output, run the shared row writer and destroy the structs
 * whether or not it succeeded. The output must be attached first, because the row writer starts
 * emitting through it.
 */
#include "png_write.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

// Encodes the image through `png`, whose output is already set up.
bool write_image(png_structp png, png_infop info, int width, int height, const unsigned char* rgb,
                 bool bottom_up, int level) {
  // A libpng error in the calls below jumps back here, so it comes out as false and the caller
  // still frees the structs.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (level >= 0) {
    // At fast levels the adaptive filter choice costs more than it saves; "up" alone suits the
    // smooth gradients and flat areas of rendered frames.
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, level <= 3 ? PNG_FILTER_UP : PNG_ALL_FILTERS);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // With height 480 and bottom_up, y = 0 reads row 479.
    const int row = bottom_up ? height - 1 - y : y;
    png_write_row(png, rgb + static_cast<size_t>(row) * width * 3);
  }
  png_write_end(png, nullptr);
  return true;
}

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Given a null callback, libpng would use its stdio flush, which takes the io pointer for a FILE*;
// here it is a vector.
void flush_nothing(png_structp) {}

}  // namespace

bool write_png(const char* path, int width, int height, const unsigned char* rgb, bool bottom_up,
               int level) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path, "wb"), fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = info != nullptr;
  if (ok) {
    png_init_io(png, file.get());
    ok = write_image(png, info, width, height, rgb, bottom_up, level);
  }
  png_destroy_write_struct(&png, &info);
  // fclose comes first, so the file is closed even after a failed encode, and an error while
  // flushing buffered bytes also gives false. release() keeps the deleter from closing it twice.
  return fclose(file.release()) == 0 && ok;
}

bool encode_png(std::vector<unsigned char>& out, int width, int height, const unsigned char* rgb,
                bool bottom_up, int level) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = info != nullptr;
  if (ok) {
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    ok = write_image(png, info, width, height, rgb, bottom_up, level);
  }
  png_destroy_write_struct(&png, &info);
  return ok;
}
