/*
 * Encodes pixels to JPEG files through libjpeg, then edits the raw bytes for variants such as
 * extra scans, a header claiming another size or a cut-off tail. Both public writers share one
 * encoder helper. Each edit works in place on a file that must already exist. Nothing is shared
 * between calls but the files themselves.
 */
#include "assets/jpeg_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

std::vector<unsigned char> read_bytes(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<unsigned char> bytes;
  // c stays an int so that a 0xFF byte, frequent in JPEG data, is not taken for EOF.
  for (int c; (c = fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
  fclose(file);
  return bytes;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      fclose(file) != 0)
    throw std::runtime_error("cannot write " + path);
}

// `pixels` must hold width x height x components bytes, which is not checked here. Errors inside
// libjpeg go to its standard handler, which prints a message and exits the process instead of
// throwing.
void write_jpeg_file(const std::string& path, int width, int height, int components,
                     const std::vector<unsigned char>& pixels, bool progressive) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // Must follow jpeg_set_defaults, which picks 2 x 2 luma sampling for colour images and would
  // overwrite these factors.
  for (int c = 0; c < info.num_components; ++c)
    info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. The cast is there because
  // JSAMPROW is not const.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<unsigned char*>(&pixels[size_t(info.next_scanline) * width * components]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  fclose(file);
}

}  // namespace

void write_jpeg(const std::string& path, int width, int height, int components,
                const std::vector<unsigned char>& pixels) {
  write_jpeg_file(path, width, height, components, pixels, false);
}

int write_progressive_jpeg(const std::string& path, int width, int height,
                           const std::vector<unsigned char>& rgb, int scans) {
  write_jpeg_file(path, width, height, 3, rgb, true);
  std::vector<unsigned char> bytes = read_bytes(path);
  std::vector<size_t> starts;  // of each scan's start-of-scan marker
  // Inside compressed data an FF byte is followed by a stuffed 00 or a restart marker, so
  // coefficient bits cannot imitate this pair.
  for (size_t k = 2; k + 1 < bytes.size(); ++k)
    if (bytes[k] == 0xFF && bytes[k + 1] == 0xDA) starts.push_back(k);
  const size_t end = bytes.size() - 2;  // the end-of-image marker
  // With more scans than asked for, the file stays as encoded and its real count is returned.
  if (starts.empty() || int(starts.size()) > scans) return int(starts.size());
  // The copy needs no Huffman tables of its own, as those defined before the last scan stay in
  // force. With 10 scans written and 12 wanted, it is appended twice.
  const std::vector<unsigned char> last(bytes.begin() + long(starts.back()),
                                        bytes.begin() + long(end));
  bytes.resize(end);
  for (int copies = int(starts.size()); copies < scans; ++copies)
    bytes.insert(bytes.end(), last.begin(), last.end());
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  write_bytes(path, bytes);
  return scans;
}

std::vector<unsigned char> solid_rgb(int width, int height, unsigned char r, unsigned char g,
                                     unsigned char b) {
  std::vector<unsigned char> pixels(size_t(width) * height * 3);
  for (size_t k = 0; k < pixels.size(); k += 3) {
    pixels[k] = r;
    pixels[k + 1] = g;
    pixels[k + 2] = b;
  }
  return pixels;
}

void patch_jpeg_size(const std::string& path, int width, int height) {
  FILE* file = fopen(path.c_str(), "r+b");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<unsigned char> bytes;
  for (int c; (c = fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
  // Baseline, extended or progressive frame header: FF C0 to C2, length (2), precision (1),
  // height (2), width (2).
  for (size_t k = 0; k + 8 < bytes.size(); ++k)
    if (bytes[k] == 0xFF && bytes[k + 1] >= 0xC0 && bytes[k + 1] <= 0xC2) {
      // Big-endian, as JPEG stores sizes: a height of 300 becomes 01 2C. Bits above the low 16 are
      // dropped.
      const unsigned char size[4] = {
          static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
          static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width)};
      // Switching a stream from reading to writing also calls for a reposition.
      fseek(file, long(k + 5), SEEK_SET);
      fwrite(size, 1, 4, file);
      fclose(file);
      return;
    }
  fclose(file);
  throw std::runtime_error("no frame header in " + path);
}

// A length beyond the current size extends the file with zero bytes.
void truncate_file(const std::string& path, long bytes) {
  if (truncate(path.c_str(), bytes) != 0) throw std::runtime_error("cannot truncate " + path);
}

// Returns -1 when the file cannot be opened.
long file_size(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fclose(file);
  return size;
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  path = std::string(base ? base : "/tmp") + "/lumatide-assets-XXXXXX";
  // mkdtemp replaces the X characters inside `path` itself, so the member then names the real
  // directory.
  if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would terminate the program.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}
