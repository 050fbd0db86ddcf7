// Shared set-up for tests that draw real frames headless (llvmpipe through EGL).
#pragma once
#include <string>
#include <vector>

struct Rgb {
  double r, g, b;
};

// A frame read back from the colour buffer; row 0 is the bottom row, as OpenGL reads it.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  const unsigned char* pixel(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
  // Mean colour (0..255 per channel) of the pixels x0 <= x < x1, y0 <= y < y1 (bottom-up).
  Rgb mean(int x0, int y0, int x1, int y1) const;
  Rgb mean() const { return mean(0, 0, width, height); }
  // Largest channel value over the region.
  int max_channel(int x0, int y0, int x1, int y1) const;
};

// Opens the 640x480 headless context, enters $LUMATIDE_RUN_DIR/data and runs the program's
// start-up (default projection, meshes, tables, textures) once per process. False when no
// context can be had.
bool open_demo_context();

// Opens only the headless context (no assets), for toolkit tests with their own fixtures.
bool open_bare_context();

// $LUMATIDE_RUN_DIR/data, the data directory the demo context is opened in.
std::string run_data_dir();

Frame read_frame();

// The image of texture `name`'s level 0 as packed RGB rows, row 0 first (texture coordinate
// t = 0); leaves the texture bound.
std::vector<unsigned char> read_texture(unsigned name, int* width, int* height);

// Writes the frame to $LUMATIDE_RUN_DIR/../test-frames/<name>.png for a person to look at.
void save_frame(const Frame& frame, const std::string& name);
