// Writes small JPEG files for texture tests with libjpeg itself.
#pragma once
#include <string>
#include <vector>

// Writes width x height pixels of `components` bytes each (1 grey, 3 RGB, 4 CMYK), rows packed,
// top row first, at quality 100 without chroma subsampling.
void write_jpeg(const std::string& path, int width, int height, int components,
                const std::vector<unsigned char>& pixels);
// Writes an RGB image as a progressive JPEG (libjpeg's own progression of 10 scans, quality
// 100, no subsampling) whose last scan is repeated until the file holds `scans` scans. Returns
// the scans the file holds.
int write_progressive_jpeg(const std::string& path, int width, int height,
                           const std::vector<unsigned char>& rgb, int scans = 10);
// A width x height RGB image of one colour.
std::vector<unsigned char> solid_rgb(int width, int height, unsigned char r, unsigned char g,
                                     unsigned char b);
// Rewrites the frame header of a JPEG file so that it claims another size.
void patch_jpeg_size(const std::string& path, int width, int height);
// Keeps only the first `bytes` bytes of a file.
void truncate_file(const std::string& path, long bytes);
long file_size(const std::string& path);
// A fresh directory under the system's temporary directory, removed with its files at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};
