// The files the renderer writes and the pixels it reads back. Every file is written under a
// temporary name in its folder and renamed over its final name only when complete, so a failure
// (a full disk, a file size limit) never leaves a truncated or empty file under a final name.
// Every failure names the path and the reason on standard error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/screen.h"

constexpr int frame_width = screen_width;
constexpr int frame_height = screen_height;
constexpr size_t frame_bgra_bytes = size_t(frame_width) * frame_height * 4;
constexpr size_t frame_rgb_bytes = size_t(frame_width) * frame_height * 3;

// Reads the colour buffer as BGRA, bottom row first (the cheapest read-back).
void read_frame_bgra(unsigned char* bgra);
// BGRA to RGB, keeping the row order (bottom_up) or turning it top row first.
void bgra_to_rgb(const unsigned char* bgra, unsigned char* rgb, bool top_down);
// 64-bit FNV-1a of the frame's RGB bytes, top row first (as a PNG of it holds them).
std::uint64_t frame_checksum(const unsigned char* bgra);
// The lines of --checksums: "NNNNNN 0123456789abcdef" for frame NNNNNN of the range.
std::string checksum_line(long index, std::uint64_t checksum);

// Writes all of `data` to fd (through short writes and interruptions); false with errno set.
bool write_all(int fd, const unsigned char* data, size_t size);

// A hidden name beside `path`, unique to this process, with the same extension.
std::string temporary_name(const std::string& path);
// Whether `path` is a device or a pipe (/dev/null, /dev/stdout): written into, not replaced.
bool is_device(const std::string& path);
// Writes `bytes` to `path` through a temporary name (a device directly).
bool write_whole_file(const std::string& path, const std::vector<unsigned char>& bytes);
// Encodes a bottom-up RGB frame (or any top-down RGB image) as PNG and writes it whole.
bool write_png_file(const std::string& path, int width, int height, const unsigned char* rgb,
                    bool bottom_up, int level);

// Checks before any work that a file can be made at `path`: its folder exists and `path` is not
// a folder. Prints what is wrong.
bool can_write_file(const std::string& path);
// Creates the folder `path` and any missing parents (nothing to do when it exists).
bool make_folder(const std::string& path);
