// texture_sheet DATA_DIR OUTPUT_DIR
// Contact sheets for checking the textures by eye:
//   contact.png        every texture with its name;
//   captions_N.png     each caption group as the scenes place it on a 640x480 frame, every
//                      line at the greatest age it reaches (widest stretch);
//   titles_ATLAS.png   every title band as copy 0 of the strip echo shows it;
//   greetings.png      every greeting at its peak: layer 0 added on black (left) and the 20
//                      inverse-multiplied layers over white (right), as the scene darkens.
// The placement is emulated on the CPU with the scenes' texture-coordinate arithmetic and
// bilinear sampling (GL_REPEAT wraps, GL_CLAMP fades to the black border colour).
#include <cmath>
#include <cstdio>
#include <filesystem>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <string>
#include <vector>

#include "assets/texture_files.h"
#include "image.h"
#include "jpeg_write.h"
#include "png_write.h"
#include "text.h"

namespace {

constexpr int kW = 640, kH = 480;

bool read_jpeg(const std::string& path, Image& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out = make_image(int(cinfo.output_width), int(cinfo.output_height));
  std::vector<unsigned char> row(size_t(cinfo.output_width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    int y = int(cinfo.output_scanline);
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&cinfo, &p, 1);
    for (int x = 0; x < out.width; ++x)
      out.at(x, y) = {row[x * 3] / 255.0f, row[x * 3 + 1] / 255.0f, row[x * 3 + 2] / 255.0f};
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return true;
}

bool save_png(const std::string& path, const Image& img) {
  std::vector<unsigned char> rgb(size_t(img.width) * img.height * 3);
  to_rgb8(img, rgb.data());
  bool ok = write_png(path.c_str(), img.width, img.height, rgb.data(), false);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

// GL_LINEAR texel lookup at texture coordinates (s, t); GL_CLAMP blends in black outside.
Rgb texel(const Image& tex, float s, float t, bool repeat) {
  if (repeat) return sample(tex, s * tex.width, t * tex.height, true);
  float x = s * tex.width - 0.5f, y = t * tex.height - 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  auto at = [&](int i, int j) -> Rgb {
    if (i < 0 || j < 0 || i >= tex.width || j >= tex.height) return {0, 0, 0};
    return tex.at(i, j);
  };
  return mix(mix(at(x0, y0), at(x0 + 1, y0), fx), mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
}

// An axis-aligned quad over screen fractions [x0, x1] x [y0, y1] (y down) whose corners carry
// texture coordinates (s0, t0) top-left to (s1, t1) bottom-right.
struct Quad {
  float x0, y0, x1, y1, s0, t0, s1, t1;
};

template <typename Fn>
void for_quad_pixels(const Quad& q, Fn fn) {
  int px0 = std::max(0, int(std::floor(q.x0 * kW))), px1 = std::min(kW, int(std::ceil(q.x1 * kW)));
  int py0 = std::max(0, int(std::floor(q.y0 * kH))), py1 = std::min(kH, int(std::ceil(q.y1 * kH)));
  for (int y = py0; y < py1; ++y)
    for (int x = px0; x < px1; ++x) {
      float fx = (x + 0.5f) / kW, fy = (y + 0.5f) / kH;
      if (fx < q.x0 || fx >= q.x1 || fy < q.y0 || fy >= q.y1) continue;
      float u = (fx - q.x0) / (q.x1 - q.x0), v = (fy - q.y0) / (q.y1 - q.y0);
      fn(x, y, q.s0 + (q.s1 - q.s0) * u, q.t0 + (q.t1 - q.t0) * v);
    }
}

void add_quad(Image& frame, const Image& tex, bool repeat, const Quad& q, float level) {
  for_quad_pixels(q, [&](int x, int y, float s, float t) {
    frame.at(x, y) += texel(tex, s, t, repeat) * level;
  });
}

// Blend (ZERO, ONE_MINUS_SRC_COLOR): each pixel keeps 1 - level * texel.
void inverse_multiply_quad(Image& frame, const Image& tex, bool repeat, const Quad& q,
                           float level) {
  for_quad_pixels(q, [&](int x, int y, float s, float t) {
    Rgb c = texel(tex, s, t, repeat) * level;
    Rgb& d = frame.at(x, y);
    d = {d.r * (1 - c.r), d.g * (1 - c.g), d.b * (1 - c.b)};
  });
}

void label(Image& img, const Font& font, const std::string& text, int x, int baseline,
           float size = 14) {
  TextMask m = render_text(font, text, {size});
  for (int j = 0; j < m.coverage.height; ++j)
    for (int i = 0; i < m.coverage.width; ++i) {
      int px = x + m.ink_left + i, py = baseline + m.ink_top + j;
      if (px >= 0 && py >= 0 && px < img.width && py < img.height)
        img.at(px, py) = mix(img.at(px, py), {1, 0.9f, 0.4f}, m.coverage.at(i, j));
    }
}

void blit(Image& dst, const Image& src, int x, int y) {
  for (int j = 0; j < src.height; ++j)
    for (int i = 0; i < src.width; ++i)
      if (x + i < dst.width && y + j < dst.height) dst.at(x + i, y + j) = src.at(i, j);
}

// Frames laid out in a grid with a caption above each.
Image grid(const std::vector<Image>& frames, const std::vector<std::string>& names, int cols,
           const Font& font) {
  const int pad = 8, head = 22;
  int fw = frames[0].width, fh = frames[0].height;
  int rows = int((frames.size() + cols - 1) / cols);
  Image sheet =
      make_image(cols * (fw + pad) + pad, rows * (fh + head + pad) + pad, {0.12f, 0.12f, 0.14f});
  for (size_t i = 0; i < frames.size(); ++i) {
    int x = pad + int(i % cols) * (fw + pad), y = pad + int(i / cols) * (fh + head + pad);
    label(sheet, font, names[i], x, y + 16);
    blit(sheet, frames[i], x, y + head);
  }
  return sheet;
}

// Caption lines as the scenes call draw_text_line: x, y and the greatest age reached
// (window end minus offset).
struct CaptionLine {
  int line;
  float x, y, max_age;
};
constexpr CaptionLine kGroupA[] = {{0, 0.5f, 0.5f, 0.5f},  {1, 0.565f, 0.5f, 0.5f},
                                   {2, 0.5f, 0.6f, 0.35f}, {3, 0.6f, 0.6f, 0.35f},
                                   {4, 0.7f, 0.6f, 0.24f}, {5, 0.8f, 0.6f, 0.22f}};
constexpr CaptionLine kGroupB[] = {{6, 0.5f, 0.5f, 0.75f},    {7, 0.565f, 0.5f, 0.75f},
                                   {8, 0.5f, 0.6f, 0.5f},     {9, 0.63f, 0.6f, 0.45f},
                                   {10, 0.755f, 0.6f, 0.45f}, {11, 0.5f, 0.7f, 0.25f},
                                   {12, 0.55f, 0.7f, 0.22f},  {13, 0.65f, 0.7f, 0.22f},
                                   {14, 0.5f, 0.8f, 0.12f},   {15, 0.63f, 0.8f, 0.12f}};
constexpr CaptionLine kGroupC[] = {{16, 0.5f, 0.5f, 0.75f}, {17, 0.62f, 0.5f, 0.75f},
                                   {18, 0.5f, 0.6f, 0.6f},  {19, 0.567f, 0.6f, 0.6f},
                                   {20, 0.5f, 0.7f, 0.49f}, {21, 0.6f, 0.7f, 0.49f}};
constexpr CaptionLine kGroupD[] = {{24, 0.75f, 0.2f, 0.8f},  {25, 0.73f, 0.3f, 0.8f},
                                   {26, 0.71f, 0.4f, 0.65f}, {27, 0.78f, 0.4f, 0.65f},
                                   {28, 0.72f, 0.5f, 0.54f}, {29, 0.79f, 0.5f, 0.52f},
                                   {30, 0.7f, 0.6f, 0.25f},  {31, 0.81f, 0.6f, 0.25f}};

// draw_text_line(age, line, x, y) onto the frame, additive white.
void draw_caption(Image& frame, const Image& atlas, const CaptionLine& c, float age) {
  int r = c.line % 16;
  float s0 = r > 7 ? 0.5f : 0, t0 = (r % 8) * 0.125f;
  float x0 = 2.1f * c.x - 1, w = 3 * (0.05f * age + 0.1f);
  add_quad(frame, atlas, true, {x0, c.y, x0 + w, c.y + 0.1f, s0, t0, s0 + 0.5f, t0 + 0.125f}, 1);
}

struct Band {
  float t_top, t_bottom;
  const char* what;
};
constexpr Band kKpadcvBands[] = {{0, 0.25f, "kpadcv 0-0.25"},
                                 {0.25f, 0.375f, "kpadcv 0.25-0.375"},
                                 {0.375f, 0.5f, "kpadcv 0.375-0.5"},
                                 {0.5f, 0.625f, "kpadcv 0.5-0.625"},
                                 {0.625f, 1, "kpadcv 0.625-1 (main title)"}};
constexpr Band kFa2wabBands[] = {
    {0, 0.125f, "fa2wab 0-0.125"},        {0.125f, 0.25f, "fa2wab 0.125-0.25"},
    {0.25f, 0.5f, "fa2wab 0.25-0.5"},     {0.5f, 0.625f, "fa2wab 0.5-0.625"},
    {0.625f, 0.75f, "fa2wab 0.625-0.75"}, {0.75f, 1, "fa2wab 0.75-1"}};

// Copy 0 of draw_strip_echo with both spreads 0 and brightness 1 (the ten copies coincide).
Image band_frame(const Image& atlas, const Band& b) {
  Image frame = make_image(kW, kH);
  float h0 = b.t_bottom - b.t_top;
  add_quad(frame, atlas, true, {0, 0.5f - h0, 1, 0.5f + h0, 0, b.t_top, 1, b.t_bottom}, 1);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: texture_sheet DATA_DIR OUTPUT_DIR\n");
    return 2;
  }
  std::string data = argv[1], out = argv[2];
  // The output folder is made when missing, with its parents, as the renderer does.
  std::error_code error;
  std::filesystem::create_directories(out, error);
  if (error || !std::filesystem::is_directory(out)) {
    std::fprintf(
        stderr, "texture_sheet: cannot create %s: %s\n", out.c_str(),
        (error ? error : std::make_error_code(std::errc::not_a_directory)).message().c_str());
    return 1;
  }
  Font font("DejaVuSans.ttf");
  std::vector<Image> tex;
  for (const TextureFile& f : texture_files) {
    Image img;
    if (!read_jpeg(data + "/" + f.file, img)) {
      std::fprintf(stderr, "texture_sheet: cannot read %s/%s\n", data.c_str(), f.file);
      return 1;
    }
    tex.push_back(std::move(img));
  }
  auto find = [&](const char* name) -> const Image& {
    for (size_t i = 0; i < texture_files.size(); ++i)
      if (std::string(texture_files[i].file) == name) return tex[i];
    return tex[0];
  };
  bool ok = true;

  // Contact sheet: every texture at 256 x 256.
  std::vector<Image> thumbs;
  std::vector<std::string> names;
  for (size_t i = 0; i < tex.size(); ++i) {
    Image t = make_image(256, 256);
    resample(t, tex[i]);
    thumbs.push_back(t);
    names.push_back(std::string(texture_files[i].file) + "  " + std::to_string(tex[i].width) + "x" +
                    std::to_string(tex[i].height));
  }
  ok &= save_png(out + "/contact.png", grid(thumbs, names, 7, font));

  // Captions.
  struct Group {
    const CaptionLine* lines;
    size_t count;
    const char* atlas;
    const char* file;
  };
  const Group groups[] = {{kGroupA, std::size(kGroupA), "alkutxt.jpg", "captions_1.png"},
                          {kGroupB, std::size(kGroupB), "alkutxt.jpg", "captions_2.png"},
                          {kGroupC, std::size(kGroupC), "alkutxt2.jpg", "captions_3.png"},
                          {kGroupD, std::size(kGroupD), "alkutxt2.jpg", "captions_4.png"}};
  std::vector<Image> caption_frames;
  std::vector<std::string> caption_names;
  for (const Group& g : groups) {
    for (int stretch = 0; stretch < 2; ++stretch) {
      Image frame = make_image(kW, kH);
      for (size_t i = 0; i < g.count; ++i)
        draw_caption(frame, find(g.atlas), g.lines[i], stretch ? g.lines[i].max_age : 0);
      if (stretch) ok &= save_png(out + "/" + g.file, frame);
      caption_frames.push_back(frame);
      caption_names.push_back(std::string(g.file) + (stretch ? "  greatest age" : "  age 0"));
    }
  }
  ok &= save_png(out + "/captions.png", grid(caption_frames, caption_names, 2, font));

  // Title bands.
  for (int atlas = 0; atlas < 2; ++atlas) {
    std::vector<Image> frames;
    std::vector<std::string> what;
    const Band* bands = atlas == 0 ? kKpadcvBands : kFa2wabBands;
    size_t n = atlas == 0 ? std::size(kKpadcvBands) : std::size(kFa2wabBands);
    for (size_t i = 0; i < n; ++i) {
      frames.push_back(band_frame(find(atlas == 0 ? "kpadcv.jpg" : "fa2wab.jpg"), bands[i]));
      what.push_back(bands[i].what);
    }
    ok &= save_png(out + (atlas == 0 ? "/titles_kpadcv.png" : "/titles_fa2wab.png"),
                   grid(frames, what, 2, font));
  }

  // Greetings at their peak (local time 0.05: level 0.2, half-size 0.06).
  std::vector<Image> greet_frames;
  std::vector<std::string> greet_names;
  const Image& greet = find("greetmap.jpg");
  for (int k = 0; k < 11; ++k) {
    float ta = k / 12.0f, tb = ta + 1 / 12.0f;
    Image added = make_image(kW, kH);
    float e = 0.2f * 0.05f + 0.05f;
    add_quad(added, greet, false, {0.5f - 6 * e, 0.5f - e, 0.5f + 6 * e, 0.5f + e, 0, ta, 1, tb},
             1);
    Image darkened = make_image(kW, kH, {1, 1, 1});
    for (int j = 0; j < 20; ++j, e *= 1.01f)
      inverse_multiply_quad(darkened, greet, false,
                            {0.5f - 6 * e, 0.5f - e, 0.5f + 6 * e, 0.5f + e, 0, ta, 1, tb}, 0.2f);
    greet_frames.push_back(added);
    greet_names.push_back("greeting " + std::to_string(k) + ", layer 0 added");
    greet_frames.push_back(darkened);
    greet_names.push_back("greeting " + std::to_string(k) + ", 20 layers over white");
  }
  ok &= save_png(out + "/greetings.png", grid(greet_frames, greet_names, 4, font));
  return ok ? 0 : 1;
}
