// The texture set: 28 JPEG files decoded with libjpeg, then the noise, capture and plasma
// images made by the program. Every texture image reaches OpenGL through upload_texture.
#include "assets/textures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "assets/generators.h"
#include "assets/texture_files.h"

// Written once by load_textures, read by the scenes and the toolkit.
GLuint tex_redenvi, tex_red2envi, tex_red3envi, tex_red4envi, tex_red5envi, tex_red6envi;
GLuint tex_interfer, tex_interfr2, tex_blueenvi, tex_watenvi, tex_inf3envi, tex_smoketex;
GLuint tex_alkutxt, tex_alkutxt2, tex_greetmap, tex_noise3, tex_kpadcv, tex_fa2wab;
GLuint tex_crysenvi, tex_text1, tex_lumavihr, tex_sidedude, tex_crossh2, tex_kounos;
GLuint tex_kukka_3d, tex_3dstylee, tex_loppu, tex_aeaeni;
GLuint noise_texture;
GLuint plasma_texture;

namespace {

// The global of each file of texture_files, in the same order.
GLuint* const texture_globals[texture_files.size()] = {
    &tex_redenvi,  &tex_red2envi, &tex_red3envi, &tex_red4envi, &tex_red5envi, &tex_red6envi,
    &tex_interfer, &tex_interfr2, &tex_blueenvi, &tex_watenvi,  &tex_inf3envi, &tex_smoketex,
    &tex_alkutxt,  &tex_alkutxt2, &tex_greetmap, &tex_noise3,   &tex_kpadcv,   &tex_fa2wab,
    &tex_crysenvi, &tex_text1,    &tex_lumavihr, &tex_sidedude, &tex_crossh2,  &tex_kounos,
    &tex_kukka_3d, &tex_3dstylee, &tex_loppu,    &tex_aeaeni,
};

// Largest side read_jpeg_rgb accepts: the context's GL_MAX_TEXTURE_SIZE as last queried by
// load_texture, never above 8192.
constexpr int side_cap = 8192;
int max_side = side_cap;

void query_max_side() {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  max_side = limit >= 1 && limit < side_cap ? limit : side_cap;
}

// Refuses an image before anything is allocated for it; the file is then treated like a
// missing one.
unsigned char* refuse(jpeg_decompress_struct* info, FILE* file, const char* path, const char* why) {
  fprintf(stderr, "%s: %s, not loaded\n", path, why);
  jpeg_destroy_decompress(info);
  fclose(file);
  return nullptr;
}

// fopen(path, "rb") for a regular file only. The file is opened without blocking and checked
// first: a FIFO would block for ever and a directory reads as an empty file, and neither is a
// texture file that can be opened.
FILE* open_regular_file(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  FILE* file = nullptr;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

void upload_texture(GLuint name, const unsigned char* pixels, int width, int height, GLenum format,
                    GLint wrap) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
}

// libjpeg's standard error manager: a file that is not a decodable JPEG ends the process with
// the library's own message. Greyscale expands to R = G = B; rows are stored with a stride
// rounded up to 4 bytes, matching OpenGL's default unpack alignment.
unsigned char* read_jpeg_rgb(const char* path, int* width_out, int* height_out) {
  FILE* file = open_regular_file(path);
  if (file == nullptr) {
    fprintf(stderr, "can't open %s\n", path);
    return nullptr;
  }
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  jpeg_calc_output_dimensions(&info);

  const int components = info.output_components;
  if (components != 1 && components != 3)
    return refuse(&info, file, path, "only greyscale and RGB images are supported");
  if (info.output_width < 1 || info.output_height < 1 || info.output_width > JDIMENSION(max_side) ||
      info.output_height > JDIMENSION(max_side))
    return refuse(&info, file, path, "image size is zero or above the texture size limit");

  const size_t width = info.output_width;
  const size_t height = info.output_height;
  const size_t stride = (width * 3 + 3) & ~size_t(3);
  unsigned char* pixels = static_cast<unsigned char*>(malloc(stride * height));
  if (pixels == nullptr) return refuse(&info, file, path, "out of memory for the image");

  jpeg_start_decompress(&info);
  JSAMPARRAY scanline = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                  JPOOL_IMAGE, JDIMENSION(width * components), 1);
  while (info.output_scanline < info.output_height) {
    unsigned char* row = pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, scanline, 1);
    const unsigned char* in = scanline[0];
    if (components == 3) {
      memcpy(row, in, width * 3);
    } else {
      for (size_t x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x];
    }
    memset(row + width * 3, 0, stride - width * 3);
  }
  *width_out = int(width);
  *height_out = int(height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(file);
  return pixels;
}

// The name is generated even when the file cannot be used; it then has no image and draws
// untextured.
GLuint load_texture(const char* path, GLint wrap) {
  query_max_side();
  int width = 0, height = 0;
  unsigned char* pixels = read_jpeg_rgb(path, &width, &height);
  GLuint name = 0;
  glGenTextures(1, &name);
  if (pixels != nullptr) {
    upload_texture(name, pixels, width, height, GL_RGB, wrap);
    free(pixels);
  }
  return name;
}

// The 28 files, then noise_texture, the start-up image of capture_texture (the same noise) and
// plasma_texture (the noise in its first 64 rows, black below). Leaves plasma_texture bound.
void load_textures() {
  for (size_t i = 0; i < texture_files.size(); ++i) {
    const TextureFile& file = texture_files[i];
    *texture_globals[i] =
        load_texture(file.name, file.wrap == TextureWrap::clamp ? GL_CLAMP : GL_REPEAT);
  }
  fill_noise(0.5f);
  glGenTextures(1, &noise_texture);
  upload_texture(noise_texture, image_scratch, 128, 128, GL_RGB, GL_REPEAT);
  upload_texture(capture_texture, image_scratch, 128, 128, GL_RGB, GL_REPEAT);
  glGenTextures(1, &plasma_texture);
  upload_texture(plasma_texture, image_scratch, 256, 256, GL_RGB, GL_REPEAT);
}
