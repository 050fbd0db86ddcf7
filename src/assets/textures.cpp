// The texture set: the JPEG files of texture_files decoded with libjpeg, then the noise, capture
// and plasma images made by the program. Every texture image reaches OpenGL through upload_texture.
#include "assets/textures.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "assets/generators.h"

GLuint texture_names[texture_files.size()];  // written once by load_textures
GLuint noise_texture;
GLuint plasma_texture;

namespace {

// Largest side read_jpeg_rgb accepts: the context's GL_MAX_TEXTURE_SIZE as last queried by
// load_texture, never above 8192.
constexpr int side_cap = 8192;
int max_side = side_cap;

void query_max_side() {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  max_side = limit >= 1 && limit < side_cap ? limit : side_cap;
}

// fopen(path, "rb") for a regular file only. The file is opened without blocking and checked
// first: a FIFO would block for ever and a directory reads as an empty file, and neither is a
// texture file that can be opened. On failure `reason` says why, in `room` bytes.
FILE* open_regular_file(const char* path, char* reason, size_t room) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status;
  FILE* file = nullptr;
  if (fd >= 0 && fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) {
    snprintf(reason, room, "not a regular file");
  } else if (fd < 0 || (file = fdopen(fd, "rb")) == nullptr) {
    // strerror_r: other threads open files at the same time.
    char text[256];
    snprintf(reason, room, "%s", strerror_r(errno, text, sizeof text));
  }
  if (file == nullptr && fd >= 0) close(fd);
  return file;
}

// What decoding one file gave: the pixels (null when the file cannot be used) and every line
// the reader and libjpeg had for standard error, in order. `fatal` is libjpeg's error exit:
// whoever takes the result prints the lines and ends the process with EXIT_FAILURE, as
// libjpeg's standard error manager does.
struct Decoded {
  unsigned char* pixels;
  int width;
  int height;
  bool fatal;
  size_t length;
  char messages[2 * PATH_MAX + 512];  // room for two lines naming any path, and libjpeg's
};

// Appends a line (printf format) to the messages; what does not fit is cut off.
__attribute__((format(printf, 2, 3))) void note(Decoded* out, const char* format, ...) {
  const size_t room = sizeof out->messages - out->length;
  va_list arguments;
  va_start(arguments, format);
  const int written = vsnprintf(out->messages + out->length, room, format, arguments);
  va_end(arguments);
  if (written > 0) out->length += std::min(size_t(written), room - 1);
}

// libjpeg's standard error manager with its two outputs caught: output_message appends the
// line it would print to the result, error_exit leaves the decoder instead of the process.
struct CaughtErrors {
  jpeg_error_mgr standard;
  Decoded* out;
  jmp_buf leave;
  jpeg_progress_mgr progress;  // watch_scans
  bool too_many_scans;         // the reason for leaving, when set
};

void catch_message(j_common_ptr info) {
  char line[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, line);
  Decoded* out = reinterpret_cast<CaughtErrors*>(info->err)->out;
  note(out, "%s\n", line);
}

[[noreturn]] void catch_error_exit(j_common_ptr info) {
  (*info->err->output_message)(info);
  longjmp(reinterpret_cast<CaughtErrors*>(info->err)->leave, 1);
}

// A progressive file may repeat its scans without end, each one a pass over the whole image:
// libjpeg's own progression writes 10 for a colour image (6 for grey). Past this many the file
// is refused, within a few passes of the image, however many the file holds.
constexpr int max_scans = 32;

// libjpeg's progress monitor, called for every row of blocks read: leaves the decoder once the
// file has started a scan beyond max_scans.
void watch_scans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= max_scans) return;
  CaughtErrors* errors = reinterpret_cast<CaughtErrors*>(info->err);
  errors->too_many_scans = true;
  longjmp(errors->leave, 1);
}

// Decoding memory for all the file textures together: the decoded images (the 28 files of the
// demo take 15 MiB) and, for a file of several scans, libjpeg's buffer of the whole image's
// coefficients. A file whose header asks for more than is left is refused before anything is
// allocated for it.
constexpr size_t decode_budget = size_t(256) << 20;

// The coefficient buffer libjpeg allocates to decode a file of several scans (progressive, or
// one scan per component): a block of 64 coefficients for every 8x8 pixels of each component,
// the rows and columns of blocks rounded up to the component's sampling factors. Single-scan
// files are decoded a row of blocks at a time.
size_t coefficient_bytes(jpeg_decompress_struct* info) {
  if (!jpeg_has_multiple_scans(info)) return 0;
  size_t bytes = 0;
  for (int c = 0; c < info->num_components; ++c) {
    const jpeg_component_info& component = info->comp_info[c];
    const size_t h = size_t(component.h_samp_factor), v = size_t(component.v_samp_factor);
    const size_t columns = (size_t(component.width_in_blocks) + h - 1) / h * h;
    const size_t rows = (size_t(component.height_in_blocks) + v - 1) / v * v;
    bytes += columns * rows * sizeof(JBLOCK);
  }
  return bytes;
}

// Refuses an image before anything is allocated for it; the file is then treated like a
// missing one.
void refuse(jpeg_decompress_struct* info, FILE* file, const char* path, const char* why,
            Decoded* out) {
  note(out, "%s: %s, not loaded\n", path, why);
  jpeg_destroy_decompress(info);
  fclose(file);
}

// The files are decoded on worker threads, each taking the next file not yet taken, while
// the main thread builds the meshes and tables; load_textures takes the results in table
// order, prints each file's messages and uploads it. What the program prints and shows does
// not depend on which thread decoded a file or when.
struct DecodeJob {
  Decoded result;
  std::atomic<bool> done;
  // Bytes of the decoding budget the file took once its header was read (0 when refused or
  // not decodable by then), -1 while not known. A file takes from what its predecessors in the
  // table left, so which files fit never depends on the order in which they are decoded; one
  // refused later (past the scan limit) keeps what it took.
  std::atomic<long long> claim{-1};
};
DecodeJob decode_jobs[texture_files.size()];
std::atomic<int> next_decode_job;
bool decoding_started;
constexpr int max_decode_workers = 4;
pthread_t decode_workers[max_decode_workers];
int decode_worker_count;  // started and not yet joined

// What the budget holds for file `job` of the set once the files before it have claimed theirs
// (waiting for them to read their headers); a file decoded alone (job -1) has all of it.
size_t budget_left_before(int job) {
  size_t taken = 0;
  for (int j = 0; j < job; ++j) {
    long long claim;
    while ((claim = decode_jobs[j].claim.load(std::memory_order_acquire)) < 0)
      decode_jobs[j].claim.wait(claim, std::memory_order_acquire);
    taken += size_t(claim);
  }
  return taken < decode_budget ? decode_budget - taken : 0;
}

// Publishes a file's claim once (the first value stands).
void set_claim(int job, size_t bytes) {
  if (job < 0) return;
  long long unknown = -1;
  if (decode_jobs[job].claim.compare_exchange_strong(unknown, (long long)bytes,
                                                     std::memory_order_release))
    decode_jobs[job].claim.notify_all();
}

// How decoded rows are stored: RGB with rows padded to 4 bytes (read_jpeg_rgb), or RGBA with
// alpha 255, the layout OpenGL keeps the textures in, so that the upload is a plain copy.
enum class Layout { rgb_padded, rgba };

// Decodes path into out. Greyscale expands to R = G = B. `job` is the file's place in the set
// (whose budget it shares with the files before it), or -1 for a file decoded alone. Reads no
// global state but max_side and the claims of earlier files, so that several files can be
// decoded at once on different threads.
void decode_jpeg(const char* path, Layout layout, int job, Decoded* out) {
  out->pixels = nullptr;
  out->width = out->height = 0;
  out->fatal = false;
  out->length = 0;
  out->messages[0] = '\0';
  char reason[256];
  FILE* file = open_regular_file(path, reason, sizeof reason);
  if (file == nullptr) {
    note(out, "can't open %s\n%s: %s\n", path, path, reason);
    return;
  }
  jpeg_decompress_struct info;
  CaughtErrors errors;
  info.err = jpeg_std_error(&errors.standard);
  errors.standard.output_message = catch_message;
  errors.standard.error_exit = catch_error_exit;
  errors.out = out;
  errors.progress = {};
  errors.progress.progress_monitor = watch_scans;
  errors.too_many_scans = false;
  if (setjmp(errors.leave) != 0) {
    free(out->pixels);
    out->pixels = nullptr;
    if (errors.too_many_scans) {
      char why[64];
      snprintf(why, sizeof why, "more than %d scans", max_scans);
      return refuse(&info, file, path, why, out);
    }
    jpeg_destroy_decompress(&info);
    fclose(file);
    out->fatal = true;
    return;
  }
  jpeg_create_decompress(&info);
  info.progress = &errors.progress;
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  jpeg_calc_output_dimensions(&info);

  const int components = info.output_components;
  if (components != 1 && components != 3)
    return refuse(&info, file, path, "only greyscale and RGB images are supported", out);
  if (info.output_width < 1 || info.output_height < 1 || info.output_width > JDIMENSION(max_side) ||
      info.output_height > JDIMENSION(max_side))
    return refuse(&info, file, path, "image size is zero or above the texture size limit", out);

  const size_t width = info.output_width;
  const size_t height = info.output_height;
  const size_t stride = layout == Layout::rgba ? width * 4 : (width * 3 + 3) & ~size_t(3);
  const size_t need = stride * height + coefficient_bytes(&info);
  const size_t left = budget_left_before(job);
  set_claim(job, need <= left ? need : 0);
  if (need > left) {
    char why[160];
    snprintf(why, sizeof why,
             "decoding it takes %zu MiB, more than the %zu MiB left of the %zu MiB "
             "for all textures",
             (need + (size_t(1) << 20) - 1) >> 20, left >> 20, decode_budget >> 20);
    return refuse(&info, file, path, why, out);
  }
  out->pixels = static_cast<unsigned char*>(malloc(stride * height));
  if (out->pixels == nullptr) return refuse(&info, file, path, "out of memory for the image", out);

  jpeg_start_decompress(&info);
  JSAMPARRAY scanline = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                  JPOOL_IMAGE, JDIMENSION(width * components), 1);
  // Offsets of green and blue in a decoded pixel: a grey pixel has one value for all three.
  const size_t green = components == 3 ? 1 : 0, blue = components == 3 ? 2 : 0;
  while (info.output_scanline < info.output_height) {
    unsigned char* row = out->pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, scanline, 1);
    const unsigned char* in = scanline[0];
    if (layout == Layout::rgba) {
      for (size_t x = 0; x < width; ++x, in += components) {
        row[4 * x] = in[0];
        row[4 * x + 1] = in[green];
        row[4 * x + 2] = in[blue];
        row[4 * x + 3] = 255;
      }
      continue;
    }
    if (components == 3) {
      memcpy(row, in, width * 3);
    } else {
      for (size_t x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x];
    }
    memset(row + width * 3, 0, stride - width * 3);
  }
  out->width = int(width);
  out->height = int(height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(file);
}

// Prints what decoding said; ends the process as libjpeg's error exit would.
void report(const Decoded& decoded) {
  fputs(decoded.messages, stderr);
  if (decoded.fatal) exit(EXIT_FAILURE);
}

// Decodes the next file not yet taken; false when none is left.
bool decode_next_file() {
  const int i = next_decode_job.fetch_add(1);
  if (i >= int(texture_files.size())) return false;
  decode_jpeg(texture_files[size_t(i)].file, Layout::rgba, i, &decode_jobs[i].result);
  set_claim(i, 0);  // when it ended before its claim
  decode_jobs[i].done.store(true, std::memory_order_release);
  decode_jobs[i].done.notify_all();
  return true;
}

void* decode_worker(void*) {
  while (decode_next_file()) {
  }
  return nullptr;
}

// Waits for file i, decoding the files not yet taken meanwhile.
const Decoded& decoded_file(size_t i) {
  while (!decode_jobs[i].done.load(std::memory_order_acquire)) {
    if (!decode_next_file()) decode_jobs[i].done.wait(false, std::memory_order_acquire);
  }
  return decode_jobs[i].result;
}

// Once every file is taken, the workers end on their own.
void join_decode_workers() {
  for (int k = 0; k < decode_worker_count; ++k) pthread_join(decode_workers[k], nullptr);
  decode_worker_count = 0;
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
  Decoded decoded;
  decode_jpeg(path, Layout::rgb_padded, -1, &decoded);
  report(decoded);
  if (decoded.pixels != nullptr) {
    *width_out = decoded.width;
    *height_out = decoded.height;
  }
  return decoded.pixels;
}

void start_texture_decoding() {
  if (decoding_started) return;
  decoding_started = true;
  query_max_side();
  // A few threads: the decoding then takes less time than the meshes beside it. Should none
  // start, load_textures decodes the files itself.
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const int workers = int(std::clamp(cores - 1, 0L, long(max_decode_workers)));
  while (decode_worker_count < workers &&
         pthread_create(&decode_workers[decode_worker_count], nullptr, decode_worker, nullptr) == 0)
    ++decode_worker_count;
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

// The files of texture_files, then noise_texture, the start-up image of capture_texture (the same
// noise) and plasma_texture (the noise in its first 64 rows, black below). Leaves plasma_texture
// bound. Each file's messages are printed in table order; an undecodable file ends the process
// there, once every decode has finished and its workers are joined.
void load_textures() {
  start_texture_decoding();
  for (size_t i = 0; i < texture_files.size(); ++i) {
    const Decoded& decoded = decoded_file(i);
    if (decoded.fatal) {
      for (size_t k = i + 1; k < texture_files.size(); ++k) decoded_file(k);
      join_decode_workers();
    }
    report(decoded);
    GLuint name = 0;
    glGenTextures(1, &name);
    if (decoded.pixels != nullptr) {
      const GLint wrap = texture_files[i].wrap == TextureWrap::clamp ? GL_CLAMP : GL_REPEAT;
      upload_texture(name, decoded.pixels, decoded.width, decoded.height, GL_RGBA, wrap);
      free(decoded.pixels);
    }
    texture_names[i] = name;
  }
  join_decode_workers();
  fill_noise(0.5f);
  glGenTextures(1, &noise_texture);
  upload_texture(noise_texture, image_scratch, noise_side, noise_side, GL_RGB, GL_REPEAT);
  upload_texture(capture_texture, image_scratch, noise_side, noise_side, GL_RGB, GL_REPEAT);
  glGenTextures(1, &plasma_texture);
  upload_texture(plasma_texture, image_scratch, 256, 256, GL_RGB, GL_REPEAT);
}
