// Running lumatide_render as a user does, and reading what it writes, for the renderer's tests.
#pragma once
#include <string>
#include <vector>

// <run dir>/lumatide_render, the run dir from $LUMATIDE_RUN_DIR.
std::string run_dir();
std::string renderer();

// Runs a shell command; returns its exit status (-1 when it did not exit) and fills `output`
// with its standard output.
int run(const std::string& command, std::string* output = nullptr);

// An empty folder render_out_<name> in the working directory.
std::string fresh_dir(const std::string& name);
std::string read_file(const std::string& path);
// <dir>/NNNNNN.png, as --frames names frame k of its range.
std::string frame_path(const std::string& dir, long k);
// Every digit of a double, so that the renderer reads back the same value.
std::string decimal(double value);

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // top row first
};
// The PNG's pixels as RGB; empty when it cannot be read.
Image read_png(const std::string& path);
double mean_abs_difference(const Image& a, const Image& b);
double mean_level(const Image& image);
