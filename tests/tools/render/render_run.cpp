/*
 * Starts shell commands, collects their output and exit status, and turns the files they leave
 * into strings or RGB pixels for comparison. Failures come back as values, not exceptions: -1 from
 * a command, an empty string or image from a file, so callers have to check them.
 */
#include "render_run.h"

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

std::string run_dir() {
  const char* dir = getenv("LUMATIDE_RUN_DIR");
  return dir ? dir : ".";
}

std::string renderer() {
  return run_dir() + "/lumatide_render";
}

int run(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char chunk[4096];
  size_t n;
  // Drains the pipe even without `output`, or a chatty command could block on a full pipe or die
  // writing to a closed one.
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    if (output) output->append(chunk, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string fresh_dir(const std::string& name) {
  const std::string dir = std::string("render_out_") + name;
  // Clears what an earlier run left, so old frames cannot pass for new ones.
  run("rm -rf '" + dir + "'");
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string frame_path(const std::string& dir, long k) {
  char name[32];
  snprintf(name, sizeof name, "/%06ld.png", k);
  return dir + name;
}

std::string decimal(double value) {
  char text[40];
  snprintf(text, sizeof text, "%.17g", value);
  return text;
}

Image read_png(const std::string& path) {
  Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  // A decode that fails part way drops the half-filled pixels.
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) return Image{};
  image.width = int(png.width), image.height = int(png.height);
  return image;
}

double mean_abs_difference(const Image& a, const Image& b) {
  // 1e9 is far above 255, the largest real mean, so unreadable or differently sized images never
  // look alike.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / double(a.rgb.size());
}

double mean_level(const Image& image) {
  double sum = 0;
  for (unsigned char v : image.rgb) sum += v;
  return image.rgb.empty() ? 0 : sum / double(image.rgb.size());
}
