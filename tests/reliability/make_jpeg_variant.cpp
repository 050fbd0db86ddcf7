// Writes one kind of odd or damaged texture file for the reliability cases:
//   make_jpeg_variant KIND OUT [SOURCE | SIDE]
// KIND: grey, cmyk, progressive, odd_width, npot (colour pictures written with libjpeg),
//   huge (an 8x8 file whose frame header claims 60000x60000), huge_progressive (an 8x8
//   progressive file whose header claims SIDE x SIDE, 8192 unless given: under a kilobyte that
//   would decode to hundreds of megabytes), rescanned (a 1024x1024 progressive picture of one
//   colour whose last scan, 12 bytes, is repeated 3000 times: 43 KB that take 3000 passes over the
//   image), random (4 KiB of noise), empty (no bytes), truncated (SOURCE cut off half way).
// The pictures are bright diagonal colour ramps, so a frame that shows one differs clearly
// from a frame drawn with the texture missing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// After <cstdio>: the library's header uses FILE and size_t.
#include <jpeglib.h>

namespace {

[[noreturn]] void fail(const std::string& message) {
  fprintf(stderr, "make_jpeg_variant: %s\n", message.c_str());
  exit(2);
}

std::vector<unsigned char> read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) fail(std::string("cannot read ") + path);
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(file);
  return bytes;
}

void write_file(const char* path, const std::vector<unsigned char>& bytes) {
  FILE* file = fopen(path, "wb");
  if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0)
    fail(std::string("cannot write ") + path);
}

// A width x height picture of `components` bytes a pixel (1 grey, 3 RGB, 4 CMYK).
std::vector<unsigned char> ramp(int width, int height, int components) {
  std::vector<unsigned char> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        pixels.push_back(
            static_cast<unsigned char>((x * 255 / width + y * 255 / height) / 2 + c * 60 + 40));
  return pixels;
}

void write_jpeg(const char* path, int width, int height, int components, bool progressive,
                const std::vector<unsigned char>& pixels) {
  FILE* file = fopen(path, "wb");
  if (!file) fail(std::string("cannot write ") + path);
  jpeg_compress_struct compress;
  jpeg_error_mgr errors;
  compress.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compress);
  jpeg_stdio_dest(&compress, file);
  compress.image_width = width;
  compress.image_height = height;
  compress.input_components = components;
  compress.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&compress);
  jpeg_set_quality(&compress, 95, TRUE);
  if (progressive) jpeg_simple_progression(&compress);
  jpeg_start_compress(&compress, TRUE);
  while (compress.next_scanline < compress.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(&pixels[size_t(compress.next_scanline) * width * components]);
    jpeg_write_scanlines(&compress, &row, 1);
  }
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
  fclose(file);
}

void write_jpeg(const char* path, int width, int height, int components, bool progressive) {
  write_jpeg(path, width, height, components, progressive, ramp(width, height, components));
}

// Makes the first frame header (SOF0 to SOF2) claim another size.
void patch_size(const char* path, int width, int height) {
  std::vector<unsigned char> bytes = read_file(path);
  for (size_t k = 2; k + 8 < bytes.size(); ++k) {
    if (bytes[k] == 0xFF && bytes[k + 1] >= 0xC0 && bytes[k + 1] <= 0xC2) {
      bytes[k + 5] = uint8_t(height >> 8), bytes[k + 6] = uint8_t(height);
      bytes[k + 7] = uint8_t(width >> 8), bytes[k + 8] = uint8_t(width);
      write_file(path, bytes);
      return;
    }
  }
  fail(std::string("no frame header in ") + path);
}

// Repeats the last scan (from its start-of-scan marker up to the end-of-image marker) so that
// it stands `copies` times in the file.
void repeat_last_scan(const char* path, int copies) {
  std::vector<unsigned char> bytes = read_file(path);
  size_t last_scan = 0;
  for (size_t k = 2; k + 1 < bytes.size(); ++k)
    if (bytes[k] == 0xFF && bytes[k + 1] == 0xDA) last_scan = k;
  const size_t end = bytes.size() - 2;
  if (last_scan == 0 || bytes[end] != 0xFF || bytes[end + 1] != 0xD9)
    fail(std::string("no last scan in ") + path);
  const std::vector<unsigned char> scan(bytes.begin() + long(last_scan), bytes.begin() + long(end));
  std::vector<unsigned char> out(bytes.begin(), bytes.begin() + long(end));
  for (int i = 1; i < copies; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  write_file(path, out);
}

std::vector<unsigned char> noise(size_t count) {
  std::vector<unsigned char> bytes(count);
  uint32_t state = 12345;
  for (unsigned char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(state >> 24);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: make_jpeg_variant KIND OUT [SOURCE]");
  const std::string kind = argv[1];
  const char* out = argv[2];
  if (kind == "grey") {
    write_jpeg(out, 64, 64, 1, false);
  } else if (kind == "cmyk") {
    write_jpeg(out, 64, 64, 4, false);
  } else if (kind == "progressive") {
    write_jpeg(out, 64, 64, 3, true);
  } else if (kind == "odd_width") {
    write_jpeg(out, 63, 64, 3, false);
  } else if (kind == "npot") {
    write_jpeg(out, 96, 80, 3, false);
  } else if (kind == "huge") {
    write_jpeg(out, 8, 8, 3, false);
    patch_size(out, 60000, 60000);
  } else if (kind == "huge_progressive") {
    const int side = argc > 3 ? atoi(argv[3]) : 8192;
    write_jpeg(out, 8, 8, 3, true);
    patch_size(out, side, side);
  } else if (kind == "rescanned") {
    write_jpeg(out, 1024, 1024, 3, true, std::vector<unsigned char>(1024 * 1024 * 3, 100));
    repeat_last_scan(out, 3000);
  } else if (kind == "random") {
    write_file(out, noise(4096));
  } else if (kind == "empty") {
    write_file(out, {});
  } else if (kind == "truncated") {
    if (argc < 4) fail("truncated needs a SOURCE");
    std::vector<unsigned char> bytes = read_file(argv[3]);
    bytes.resize(bytes.size() / 2);
    write_file(out, bytes);
  } else {
    fail("unknown kind " + kind);
  }
  return 0;
}
