/*
 * Converts the float image to packed 8-bit RGB in memory, then feeds it to libjpeg one row at a
 * time. The library's setup calls depend on their order.
 */
#include "jpeg_write.h"

#include <cmath>
#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <vector>

// The caller provides width * height * 3 bytes at out.
void to_rgb8(const Image& img, unsigned char* out) {
  for (const Rgb& p : img.pixels) {
    *out++ = (unsigned char)std::lround(clamp01(p.r) * 255);
    *out++ = (unsigned char)std::lround(clamp01(p.g) * 255);
    *out++ = (unsigned char)std::lround(clamp01(p.b) * 255);
  }
}

bool write_jpeg(const char* path, const Image& img, int quality, bool full_chroma) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::vector<unsigned char> rgb(size_t(img.width) * img.height * 3);
  to_rgb8(img, rgb.data());

  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error handler must be in place before the compressor is created, since creation can
  // already report errors through it.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(img.width);
  cinfo.image_height = JDIMENSION(img.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Defaults depend on in_color_space, so that is set first; they also overwrite earlier tuning,
  // so quality and sampling come after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.optimize_coding = TRUE;
  if (full_chroma)
    for (int c = 0; c < 3; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg advances next_scanline itself, which moves the loop on.
    JSAMPROW row = &rgb[size_t(cinfo.next_scanline) * img.width * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Closing flushes buffered bytes, so a full disk may only show up here.
  return std::fclose(f) == 0;
}
