/*
 * Draws a line of white text on a darkened box straight into a packed RGB picture, using FreeType.
 * The font is opened on the first call and kept in file-level state; without it draw_label leaves
 * the picture untouched.
 */
#include "label.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace {

FT_Library library;
FT_Face face;
// A failed load is remembered too, so its message is printed only once.
bool tried, ready;

bool open_font(int pixel_size) {
  if (!tried) {
    tried = true;
    ready =
        FT_Init_FreeType(&library) == 0 && FT_New_Face(library, LUMATIDE_LABEL_FONT, 0, &face) == 0;
    if (!ready)
      fprintf(stderr, "no label font %s: sheet without time labels\n", LUMATIDE_LABEL_FONT);
  }
  return ready && FT_Set_Pixel_Sizes(face, 0, pixel_size) == 0;
}

// Moves a pixel towards white by coverage out of 255: 55 at coverage 128 becomes 155. Pixels
// outside the picture are skipped.
void blend(unsigned char* rgb, int width, int height, int x, int y, int coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  unsigned char* p = rgb + (size_t(y) * width + x) * 3;
  for (int c = 0; c < 3; ++c)
    p[c] = static_cast<unsigned char>(p[c] + (255 - p[c]) * coverage / 255);
}

}  // namespace

void draw_label(unsigned char* rgb, int width, int height, int x, int y, int pixel_size,
                const char* text) {
  if (!open_font(pixel_size)) return;
  // The box behind the text: one advance per character of a monospaced face.
  int advance = pixel_size * 6 / 10;
  int count = 0;
  for (const char* c = text; *c; ++c) ++count;
  const int x0 = std::max(0, x - 2), x1 = std::min(width, x + count * advance + 3);
  // The text's baseline is y, so the box reaches a third of the size below it for descenders.
  const int y0 = std::max(0, y - pixel_size), y1 = std::min(height, y + pixel_size / 3 + 1);
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      unsigned char* p = rgb + (size_t(py) * width + px) * 3;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(p[c] / 4);
    }
  int pen = x;
  for (const char* c = text; *c; ++c) {
    if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row)
      for (unsigned column = 0; column < bitmap.width; ++column)
        blend(rgb, width, height, pen + glyph->bitmap_left + int(column),
              y - glyph->bitmap_top + int(row), bitmap.buffer[row * bitmap.pitch + column]);
    // The advance is in 64ths of a pixel: 640 moves the pen 10.
    pen += int(glyph->advance.x >> 6);
  }
}
