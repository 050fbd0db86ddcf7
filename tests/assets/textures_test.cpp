/*
 * Follows JPEG files on their way to GL textures in three stages: decoding with read_jpeg_rgb(),
 * single textures through load_texture() and upload_texture(), and the whole table through
 * load_textures(). Tests write small images into a temporary directory, sometimes patch the size
 * in the header or cut the file, and then check pixels, sizes and captured stderr text. Decoding
 * tests need no GL context; the other two fixtures open one and skip their tests without it.
 */
#include "assets/textures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/generators.h"
#include "assets/jpeg_fixture.h"
#include "support/frame_fixture.h"
#include "toolkit/gl_state.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// JPEG at quality 100 without subsampling keeps flat colours within a few levels.
constexpr int tolerance = 8;

// Reads three bytes from p, so p must point at the red byte of a pixel. The text in where tells
// the pixels of a loop apart in a failure.
void expect_colour(const unsigned char* p, int r, int g, int b, const std::string& where) {
  EXPECT_NEAR(p[0], r, tolerance) << where;
  EXPECT_NEAR(p[1], g, tolerance) << where;
  EXPECT_NEAR(p[2], b, tolerance) << where;
}

// Rows of one colour each, top row first.
std::vector<unsigned char> striped_rgb(int width, const std::vector<std::array<int, 3>>& rows) {
  std::vector<unsigned char> pixels;
  for (const auto& colour : rows)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) pixels.push_back(static_cast<unsigned char>(colour[c]));
  return pixels;
}

// Three different primaries, so swapped rows and swapped channels both show up as wrong colours.
const std::vector<std::array<int, 3>> red_green_blue = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// GoogleTest makes a new fixture object for each test, so files and sizes do not carry over. Tests
// that loop over several files have to reset the sizes themselves.
class JpegReader : public testing::Test {
 protected:
  TempDir dir;
  // No image has a negative size, so finding -7 afterwards proves that a refused read did not
  // write to these.
  int width = -7, height = -7;
};

TEST_F(JpegReader, MissingFileIsReportedAndLeavesTheSizeAlone) {
  CaptureStderr();
  unsigned char* pixels = read_jpeg_rgb(dir.file("nosuch.jpg").c_str(), &width, &height);
  // Compares the whole of stderr: the reader's own line first, then the system's reason with the
  // path in front of it.
  EXPECT_EQ(GetCapturedStderr(), "can't open " + dir.file("nosuch.jpg") + "\n" +
                                     dir.file("nosuch.jpg") + ": No such file or directory\n");
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(width, -7);
  EXPECT_EQ(height, -7);
}

TEST_F(JpegReader, TopScanlineComesFirst) {
  std::vector<unsigned char> image = solid_rgb(8, 8, 0, 0, 255);
  // Turns the first row of a blue image red by setting its red bytes and clearing its blue ones.
  for (int x = 0; x < 8; ++x) image[3 * x] = 255, image[3 * x + 2] = 0;
  write_jpeg(dir.file("top.jpg"), 8, 8, 3, image);
  unsigned char* pixels = read_jpeg_rgb(dir.file("top.jpg").c_str(), &width, &height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 8);
  expect_colour(&pixels[0], 255, 0, 0, "top row");
  // A row is 8 * 3 = 24 bytes and needs no padding, so this is row 7, column 4.
  expect_colour(&pixels[7 * 24 + 12], 0, 0, 255, "bottom row");
  // The pixel buffer belongs to the caller, who releases it with free().
  free(pixels);
}

TEST_F(JpegReader, OddWidthRowsArePaddedToFourBytes) {
  write_jpeg(dir.file("odd.jpg"), 5, 3, 3, striped_rgb(5, red_green_blue));
  unsigned char* pixels = read_jpeg_rgb(dir.file("odd.jpg").c_str(), &width, &height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  // This is the row spacing glTexImage2D() expects under GL's default unpack alignment of 4.
  constexpr int stride = 16;  // 15 bytes of pixels, rounded up
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x)
      expect_colour(&pixels[y * stride + 3 * x], red_green_blue[y][0], red_green_blue[y][1],
                    red_green_blue[y][2], "row " + std::to_string(y) + " x " + std::to_string(x));
    // The sixteenth byte of each row holds no pixel and has to be zero rather than leftover
    // memory.
    EXPECT_EQ(pixels[y * stride + 15], 0) << "padding of row " << y;
  }
  free(pixels);
}

TEST_F(JpegReader, GreyscaleExpandsToEqualChannels) {
  // Levels come in pairs of columns and both rows are alike, so each step of 80 has two samples on
  // either side.
  const std::vector<unsigned char> grey = {0, 0, 80, 80, 160, 160, 240, 240,
                                           0, 0, 80, 80, 160, 160, 240, 240};
  write_jpeg(dir.file("grey.jpg"), 8, 2, 1, grey);
  unsigned char* pixels = read_jpeg_rgb(dir.file("grey.jpg").c_str(), &width, &height);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(width, 8);
  ASSERT_EQ(height, 2);
  // 8 pixels make 24 bytes, already a multiple of four, so k can run across both rows without
  // skipping padding.
  for (int k = 0; k < 16; ++k) {
    const unsigned char* p = &pixels[3 * k];
    // The three channels are copies of one grey value and must match exactly; the tolerance is
    // only for the loss in JPEG coding.
    EXPECT_EQ(p[0], p[1]) << k;
    EXPECT_EQ(p[0], p[2]) << k;
    EXPECT_NEAR(p[0], grey[k], tolerance) << k;
  }
  free(pixels);
}

// One image the reader must turn down, either for its number of channels or for the size its
// header claims.
struct RefusedCase {
  // Names the file as well as the failure trace, so it has to be unique among the cases.
  const char* what;
  int components;
  int claimed_width, claimed_height;  // 0: keep the real 8x8
};

TEST_F(JpegReader, UnusableImagesAreRefusedBeforeDecoding) {
  const RefusedCase cases[] = {
      {"cmyk", 4, 0, 0},
      {"huge", 3, 60000, 60000},
      {"too_wide", 3, 8193, 8},
      {"too_tall", 1, 8, 8193},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string(c.what) + ".jpg");
    // The stored image is a real 8x8 one in each case. Only the header is changed afterwards, so
    // the files stay small whatever size they claim.
    std::vector<unsigned char> pixels(8 * 8 * size_t(c.components), 100);
    write_jpeg(path, 8, 8, c.components, pixels);
    // 8193 is one past the largest side accepted. 60000 still fits the 16-bit size field of a JPEG
    // header, yet would need 10.8 GB as RGB.
    if (c.claimed_width > 0) patch_jpeg_size(path, c.claimed_width, c.claimed_height);
    CaptureStderr();
    unsigned char* decoded = read_jpeg_rgb(path.c_str(), &width, &height);
    const std::string message = GetCapturedStderr();
    EXPECT_EQ(decoded, nullptr);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);
    EXPECT_NE(message.find(path), std::string::npos) << message;
    // A message about opening would mean that the file was never read and the refusal had another
    // cause.
    EXPECT_EQ(message.find("can't open"), std::string::npos) << message;
    // Normally null here, which free() accepts; it matters only if a case is decoded after all.
    free(decoded);
  }
}

// A progressive file is read up to its 32nd scan; one that goes on (here by repeating its last
// scan, as a file made to keep a decoder busy does) is refused before its 33rd, like a file
// that cannot be used: no image, a message naming it.
TEST_F(JpegReader, ProgressiveFilesAreReadUpTo32Scans) {
  const struct {
    int scans;
    bool decoded;
  } cases[] = {{10, true}, {32, true}, {33, false}, {3000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scans) + " scans");
    const std::string path = dir.file("scans" + std::to_string(c.scans) + ".jpg");
    // The writer returns how many scans the file really has. Stopping on a mismatch keeps a case
    // from passing with a different count than it names.
    ASSERT_EQ(write_progressive_jpeg(path, 16, 16, solid_rgb(16, 16, 255, 0, 0), c.scans), c.scans);
    // An earlier case has stored 16 in both, which would hide whether this read left them alone.
    width = height = -7;
    CaptureStderr();
    unsigned char* pixels = read_jpeg_rgb(path.c_str(), &width, &height);
    const std::string message = GetCapturedStderr();
    if (c.decoded) {
      ASSERT_NE(pixels, nullptr) << message;
      EXPECT_EQ(width, 16);
      expect_colour(&pixels[0], 255, 0, 0, "first pixel");
    } else {
      EXPECT_EQ(pixels, nullptr);
      EXPECT_EQ(width, -7);
      // Both 33 and 3000 must give this same text: the message states the limit and not the file's
      // own count.
      EXPECT_NE(message.find(path + ": more than 32 scans, not loaded\n"), std::string::npos)
          << message;
    }
    free(pixels);
  }
}

// The decoded image and, for a progressive file, libjpeg's buffer of the whole image's
// coefficients must fit the budget for all textures (256 MiB): a header that claims a large
// progressive image is refused before anything is allocated for it.
TEST_F(JpegReader, ImagesBeyondTheDecodingBudgetAreRefusedBeforeDecoding) {
  // At 3 bytes a pixel, and 2 bytes for each of its three coefficients, 2048 x 2048 takes 12 + 24
  // = 36 MiB. At 8192 the image alone, 192 MiB, would fit; the 384 MiB of coefficients take it
  // over the limit.
  const struct {
    int side;
    bool decoded;  // 2048: 12 MiB of RGB and 24 MiB of coefficients; 8192: 192 and 384
  } cases[] = {{2048, true}, {8192, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.side));
    const std::string path = dir.file("claims" + std::to_string(c.side) + ".jpg");
    // The file holds 8x8 pixels of data and only its header claims more, so the accepted case
    // decodes with most of its data missing.
    write_progressive_jpeg(path, 8, 8, solid_rgb(8, 8, 0, 0, 255));
    patch_jpeg_size(path, c.side, c.side);
    width = height = -7;
    CaptureStderr();
    unsigned char* pixels = read_jpeg_rgb(path.c_str(), &width, &height);
    const std::string message = GetCapturedStderr();
    EXPECT_EQ(pixels != nullptr, c.decoded) << message;
    if (c.decoded) {
      EXPECT_EQ(width, c.side);
    } else {
      EXPECT_EQ(width, -7);
      // 576 is 192 + 384. The whole 256 MiB is still left because a single read shares its budget
      // with no other file.
      EXPECT_NE(message.find(path + ": decoding it takes 576 MiB, more than the 256 MiB left of "
                                    "the 256 MiB for all textures, not loaded\n"),
                std::string::npos)
          << message;
    }
    free(pixels);
  }
}

TEST_F(JpegReader, LargestAcceptedSideIs8192) {
  // Only the header claims 8192 columns; the missing data decodes as grey with a warning.
  write_jpeg(dir.file("wide.jpg"), 8, 8, 3, solid_rgb(8, 8, 255, 0, 0));
  patch_jpeg_size(dir.file("wide.jpg"), 8192, 8);
  // Captured only to keep the warning about missing data out of the test output; the text is not
  // checked.
  CaptureStderr();
  unsigned char* pixels = read_jpeg_rgb(dir.file("wide.jpg").c_str(), &width, &height);
  GetCapturedStderr();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 8192);
  EXPECT_EQ(height, 8);
  free(pixels);
}

// A cut file is treated more mildly than one that is not a JPEG: the reader warns, returns the
// full size and keeps what was decoded before the cut.
TEST_F(JpegReader, TruncatedFileWarnsAndStillDecodes) {
  // Red top rows over busy stripes, so most of the file is image data rather than headers.
  std::vector<unsigned char> image = solid_rgb(64, 64, 255, 0, 0);
  // Starts at row 8, the edge of the first row of 8x8 blocks, so the red blocks contain no
  // stripes. The cast keeps k * 37 modulo 256, a pattern that compresses badly and makes the image
  // data long.
  for (size_t k = 64 * 8 * 3; k < image.size(); ++k) image[k] = static_cast<unsigned char>(k * 37);
  const std::string path = dir.file("cut.jpg");
  write_jpeg(path, 64, 64, 3, image);
  // Keeping three quarters puts the cut well inside the striped part, after the red blocks that
  // the last check reads.
  truncate_file(path, file_size(path) * 3 / 4);
  CaptureStderr();
  unsigned char* pixels = read_jpeg_rgb(path.c_str(), &width, &height);
  const std::string message = GetCapturedStderr();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  EXPECT_NE(message.find("Premature end of JPEG file"), std::string::npos) << message;
  expect_colour(&pixels[0], 255, 0, 0, "top row, decoded before the cut");
  free(pixels);
}

// Unlike a missing or refused file, contents that libjpeg rejects as no JPEG at all do not lead to
// a null return: the reader exits.
TEST_F(JpegReader, FileThatIsNotAJpegEndsTheProcess) {
  const struct {
    const char* name;
    const char* contents;
    const char* message;
  } cases[] = {{"text.jpg", "this is not an image\n", "Not a JPEG file"},
               {"empty.jpg", "", "Empty input file"}};
  for (const auto& c : cases) {
    const std::string path = dir.file(c.name);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs(c.contents, file);
    fclose(file);
    // The call runs in a child process, so its exit does not end the test run. The message is
    // matched as a pattern against what the child wrote on stderr.
    EXPECT_EXIT(read_jpeg_rgb(path.c_str(), &width, &height), testing::ExitedWithCode(EXIT_FAILURE),
                c.message);
  }
}

// Tests here load or upload single textures and read them back from GL or from the screen.
class TextureUpload : public testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no OpenGL context";
  }
  TempDir dir;
};

TEST_F(TextureUpload, TopRowOfTheFileShowsAtTexcoordZero) {
  // Top row red, the other seven blue.
  std::vector<unsigned char> image = solid_rgb(8, 8, 0, 0, 255);
  for (int x = 0; x < 8; ++x) image[3 * x] = 255, image[3 * x + 2] = 0;
  write_jpeg(dir.file("top.jpg"), 8, 8, 3, image);
  const GLuint name = load_texture(dir.file("top.jpg").c_str(), GL_CLAMP);
  ASSERT_NE(name, 0u);

  glPushAttrib(all_attrib_bits);
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 1, 0, -1, 1);  // y = 0 at the top of the screen
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  // White leaves the texels as they are when GL_MODULATE multiplies them by the current colour.
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  // Texture and vertex coordinates are the same at each corner, so t = 0, the first row uploaded,
  // lands at the top of the screen.
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(1, 0);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(0, 1);
  glEnd();
  glPopAttrib();
  const Frame frame = read_frame();
  save_frame(frame, "assets_top_row_red");

  // Each texel row covers 60 screen rows; the frame is read bottom-up.
  const Rgb top = frame.mean(0, 480 - 50, 640, 480 - 10);
  // The red texel row covers screen rows 420 to 480 with its centre at 450. Below the centre
  // linear filtering mixes in blue, up to a third at row 430, so the limits are loose.
  EXPECT_GT(top.r, 200);
  EXPECT_LT(top.b, 50);
  // Red fades out at row 390, the centre of the next texel row, so rows 10 to 300 should be blue
  // alone.
  const Rgb lower = frame.mean(0, 10, 640, 300);
  EXPECT_LT(lower.r, 50);
  EXPECT_GT(lower.b, 200);
}

TEST_F(TextureUpload, OddWidthImageUploadsWithoutSkew) {
  write_jpeg(dir.file("odd.jpg"), 5, 3, 3, striped_rgb(5, red_green_blue));
  const GLuint name = load_texture(dir.file("odd.jpg").c_str(), GL_REPEAT);
  int width = 0, height = 0;
  const std::vector<unsigned char> rgb = read_texture(name, &width, &height);
  ASSERT_EQ(width, 5);
  ASSERT_EQ(height, 3);
  // The pixels come back without padding, so row 1 starts at byte 15, while the decoder's buffer
  // has it at 16. An upload that mixed up the two would shift the channels from the second row on.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      expect_colour(&rgb[3 * (y * 5 + x)], red_green_blue[y][0], red_green_blue[y][1],
                    red_green_blue[y][2], "row " + std::to_string(y) + " x " + std::to_string(x));
}

TEST_F(TextureUpload, GreyscaleFileBecomesAGreyTexture) {
  write_jpeg(dir.file("grey.jpg"), 4, 4, 1, std::vector<unsigned char>(16, 200));
  const GLuint name = load_texture(dir.file("grey.jpg").c_str(), GL_REPEAT);
  int width = 0, height = 0;
  const std::vector<unsigned char> rgb = read_texture(name, &width, &height);
  ASSERT_EQ(width, 4);
  ASSERT_EQ(height, 4);
  for (int k = 0; k < 16; ++k) expect_colour(&rgb[3 * k], 200, 200, 200, std::to_string(k));
}

TEST_F(TextureUpload, UnusableFilesGetANameWithoutAnImage) {
  write_jpeg(dir.file("cmyk.jpg"), 8, 8, 4, std::vector<unsigned char>(256, 50));
  // The first file opens but is refused for its four channels; the second cannot be opened. Both
  // have to end in the same way for the caller.
  for (const std::string& path : {dir.file("cmyk.jpg"), dir.file("missing.jpg")}) {
    CaptureStderr();
    const GLuint name = load_texture(path.c_str(), GL_REPEAT);
    GetCapturedStderr();
    EXPECT_NE(name, 0u) << path;
    // Generated but never bound: no texture object, so drawing with it is untextured.
    EXPECT_FALSE(glIsTexture(name)) << path;
  }
}

TEST_F(TextureUpload, UploadSetsLinearFiltersModulateAndOneRgbaLevel) {
  // Only the state set by the upload is checked, so the pixel values do not matter. Rows are 12
  // bytes and need no padding.
  const unsigned char pixels[4 * 2 * 3] = {};
  GLuint name = 0;
  glGenTextures(1, &name);
  glPushAttrib(all_attrib_bits);
  upload_texture(name, pixels, 4, 2, GL_RGB, GL_CLAMP);
  // The binding and the environment mode must be read before glPopAttrib(), which brings back the
  // earlier ones.
  GLint bound = 0, env = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  glPopAttrib();
  EXPECT_EQ(GLuint(bound), name);
  EXPECT_EQ(env, GL_MODULATE);
  // Wrap modes, filters and levels belong to the texture object and outlast the pop, but the pop
  // may have unbound it, so it is bound again for the queries.
  glBindTexture(GL_TEXTURE_2D, name);
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
  EXPECT_EQ(value, GL_CLAMP);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
  EXPECT_EQ(value, GL_CLAMP);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
  EXPECT_EQ(value, GL_LINEAR);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
  EXPECT_EQ(value, GL_LINEAR);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
  EXPECT_EQ(value, GL_RGBA);
  // GL reports width 0 for a level that was never given an image.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
  EXPECT_EQ(value, 0) << "no mipmap levels";
}

// Translates the table's wrap setting into the GL constant; whatever is not clamp counts as
// repeat.
GLint wrap_mode(const TextureFile& row) {
  return row.wrap == TextureWrap::clamp ? GL_CLAMP : GL_REPEAT;
}

constexpr int file_count = int(texture_files.size());

// File k of the fixture set is 4(k + 1) pixels wide, so each global shows which file it got.
int fixture_width(int k) {
  // Gives 4, 8, 12 and so on. Rows are then 12(k + 1) bytes, a multiple of four, so padding plays
  // no part in these tests.
  return 4 * (k + 1);
}

// Gives each test a complete set of small files under the names in texture_files, ready for
// load_textures(). A test may delete or overwrite some of them before loading.
class TextureSet : public testing::Test {
 protected:
  void SetUp() override {
    if (!open_bare_context()) GTEST_SKIP() << "no OpenGL context";
    // All files share one colour and height, so the width is the only thing that tells them apart.
    for (int k = 0; k < file_count; ++k)
      write_jpeg(dir.file(texture_files[k].file), fixture_width(k), 8, 3,
                 solid_rgb(fixture_width(k), 8, 40, 120, 200));
  }

  // Runs load_textures inside the fixture directory; returns what it wrote on stderr.
  std::string load_in_fixture_dir() {
    char previous[4096];
    // EXPECT is used here because ASSERT returns without a value, which does not compile in a
    // function returning a string.
    EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
    // load_textures() opens the files by their bare names, so they are found only from inside this
    // directory.
    EXPECT_EQ(chdir(dir.path.c_str()), 0);
    CaptureStderr();
    load_textures();
    const std::string message = GetCapturedStderr();
    // Goes back to the old directory so that later tests resolve relative paths as before.
    EXPECT_EQ(chdir(previous), 0);
    return message;
  }

  // Leaves the texture bound, so a check of the current binding has to come before this call. Only
  // the S direction is looked at.
  static GLint wrap_of(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    return wrap;
  }

  TempDir dir;
};

TEST_F(TextureSet, EveryFileLandsInItsOwnGlobalWithItsWrapMode) {
  EXPECT_EQ(load_in_fixture_dir(), "");
  // Read straight after loading, because wrap_of() below binds other textures.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), plasma_texture) << "plasma_texture stays bound";

  std::vector<GLuint> names;
  for (int k = 0; k < file_count; ++k) {
    SCOPED_TRACE(texture_files[k].file);
    const GLuint name = texture_names[k];
    int width = 0, height = 0;
    read_texture(name, &width, &height);
    EXPECT_EQ(width, fixture_width(k));
    EXPECT_EQ(height, 8);
    EXPECT_EQ(wrap_of(name), wrap_mode(texture_files[k]));
    names.push_back(name);
  }
  // These two join the check for non-zero, distinct names. capture_texture stays out of it because
  // it is texture 0, GL's default texture object.
  names.push_back(noise_texture);
  names.push_back(plasma_texture);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(names[i], 0u) << i;
    // Compares each name with those before it, so each pair is looked at once.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(names[i], names[j]) << i << " and " << j;
  }
  EXPECT_EQ(wrap_of(noise_texture), GL_REPEAT);
  EXPECT_EQ(wrap_of(plasma_texture), GL_REPEAT);
  EXPECT_EQ(wrap_of(capture_texture), GL_REPEAT);
  // A scene's name for a texture holds the image of its own file.
  const struct {
    GLuint name;
    const char* file;
  } named[] = {
      {tex_redenvi, "redenvi.jpg"}, {tex_greetmap, "greetmap.jpg"}, {tex_aeaeni, "aeaeni.jpg"}};
  for (const auto& n : named) {
    // Finds the file's place in the table, which gives the width its image must have. Reaching
    // file_count means the table lacks the file, and the test stops there.
    int k = 0;
    while (k < file_count && std::string(texture_files[k].file) != n.file) ++k;
    ASSERT_LT(k, file_count) << n.file;
    int width = 0, height = 0;
    read_texture(n.name, &width, &height);
    EXPECT_EQ(width, fixture_width(k)) << n.file;
  }
}

TEST_F(TextureSet, RuntimeTexturesStartWithTheNoiseImage) {
  load_in_fixture_dir();
  int width = 0, height = 0;
  const std::vector<unsigned char> noise = read_texture(noise_texture, &width, &height);
  ASSERT_EQ(width, 128);
  ASSERT_EQ(height, 128);
  // 128 x 128 is 16384 texels, so a quarter is 4096 and a half 8192. With independent texels the
  // standard deviations would be about 55 and 64, so a margin of 400 is wide.
  int black = 0, white = 0;
  for (size_t k = 0; k < noise.size(); k += 3) {
    ASSERT_EQ(noise[k], noise[k + 1]);
    ASSERT_EQ(noise[k], noise[k + 2]);
    black += noise[k] == 0;
    white += noise[k] == 255;
  }
  // A quarter black and half white, give or take sampling.
  EXPECT_NEAR(black, 4096, 400);
  EXPECT_NEAR(white, 8192, 400);

  const std::vector<unsigned char> capture = read_texture(capture_texture, &width, &height);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 128);
  EXPECT_TRUE(capture == noise) << "texture 0 holds the noise image";
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);

  // Read as 256 wide, the scratch image is the noise in 64 rows and black below.
  const std::vector<unsigned char> plasma = read_texture(plasma_texture, &width, &height);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 256);
  // The noise has 128 * 128 * 3 = 49152 bytes, which is 64 rows of 256 * 3 = 768. Each of these
  // rows therefore holds two noise rows side by side, and the other 192 rows must be black.
  EXPECT_TRUE(std::equal(noise.begin(), noise.end(), plasma.begin()));
  int lit_below = 0;
  for (size_t k = noise.size(); k < plasma.size(); ++k) lit_below += plasma[k] != 0;
  EXPECT_EQ(lit_below, 0);
}

TEST_F(TextureSet, MissingGreetmapIsReportedAndTheRestLoad) {
  ASSERT_EQ(remove(dir.file("greetmap.jpg").c_str()), 0);
  // The comparison covers all of stderr, so a complaint about a second file would fail the test as
  // well.
  EXPECT_EQ(load_in_fixture_dir(),
            "can't open greetmap.jpg\ngreetmap.jpg: No such file or directory\n");
  EXPECT_NE(tex_greetmap, 0u);
  EXPECT_FALSE(glIsTexture(tex_greetmap));
  for (int k = 0; k < file_count; ++k) {
    // Compares addresses, not texture numbers: tex_greetmap has to be an element of texture_names
    // for the missing file to be passed over here.
    if (&texture_names[k] == &tex_greetmap) continue;
    int width = 0, height = 0;
    read_texture(texture_names[k], &width, &height);
    EXPECT_EQ(width, fixture_width(k)) << texture_files[k].file;
  }
  int width = 0, height = 0;
  read_texture(plasma_texture, &width, &height);
  EXPECT_EQ(width, 256);
  read_texture(noise_texture, &width, &height);
  EXPECT_EQ(width, 128);
}

// The files share one decoding budget, taken in table order whichever thread decodes which
// file: with every file a header claiming a 2048 x 2048 progressive image (16 MiB of RGBA and
// 24 MiB of coefficients each), the first six fit in the 256 MiB and each file after them is
// refused, from the seventh on, which has 16 MiB left.
TEST_F(TextureSet, DecodingBudgetIsTakenInTableOrder) {
  // Replaces the files SetUp() wrote under the same names with progressive ones whose headers
  // claim far more than their 8x8 pixels.
  for (int k = 0; k < file_count; ++k) {
    const std::string path = dir.file(texture_files[k].file);
    write_progressive_jpeg(path, 8, 8, solid_rgb(8, 8, 40, 120, 200));
    patch_jpeg_size(path, 2048, 2048);
  }
  std::string expected;
  // Six files take 6 * 40 = 240 MiB and leave 16. A refused file takes nothing, so the later
  // messages also say 16. The accepted files each warn once about their missing data, and the
  // lines must come out in table order.
  for (int k = 0; k < file_count; ++k)
    expected += k < 6 ? std::string("Corrupt JPEG data: premature end of data segment\n")
                      : std::string(texture_files[k].file) +
                            ": decoding it takes 40 MiB, more than the 16 MiB left of the 256 MiB "
                            "for all textures, not loaded\n";
  EXPECT_EQ(load_in_fixture_dir(), expected);
  for (int k = 0; k < file_count; ++k) {
    SCOPED_TRACE(texture_files[k].file);
    EXPECT_NE(texture_names[k], 0u);
    // A refused file still gets a name, but no texture object stands behind it, just as with a
    // missing file.
    EXPECT_EQ(bool(glIsTexture(texture_names[k])), k < 6);
  }
}

}  // namespace
