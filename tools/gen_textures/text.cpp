/*
 * Turns a string into a coverage mask in three passes: FreeType renders each glyph at its pen
 * position, the inked pixels of all glyphs set a tight box, and the glyphs are then added into a
 * mask of that size. The font metrics come from the same path, by measuring the ink of a sample
 * letter. Rendering changes the size and transform held by the FreeType face, so two threads must
 * not render with the same Font at once.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Ends the process when the library or the face fails to open, so a constructed Font has a usable
// face.
Font::Font(const char* file) {
  std::string path = std::string(LUMATIDE_FONT_DIR) + "/" + file;
  if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
    std::fprintf(stderr, "gen_textures: cannot open font %s\n", path.c_str());
    std::exit(1);
  }
}

Font::~Font() {
  // The face goes first, because closing the library also frees the faces it still owns.
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

namespace {
struct PlacedGlyph {
  int x, y, w, h;  // top-left relative to the string origin (baseline at y = 0)
  std::vector<float> cov;
};
}  // namespace

TextMask render_text(const Font& font, const std::string& text, const TextStyle& style) {
  FT_Face face = font.face();
  // Sizes are in 1/64 point, and at 72 dpi one point is one pixel.
  FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(style.pixel_size * 64)), 72, 72);
  FT_Int32 load = FT_LOAD_RENDER | (style.monochrome ? FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME
                                                     : FT_LOAD_TARGET_LIGHT);
  std::vector<PlacedGlyph> glyphs;
  float pen = 0;
  FT_UInt prev = 0;
  for (unsigned char ch : text) {
    FT_UInt gi = FT_Get_Char_Index(face, ch);
    if (prev && gi && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, prev, gi, FT_KERNING_UNFITTED, &k);
      // Kerning ignores the face transform, so x_scale is applied here; slot->advance below
      // already includes it.
      pen += k.x / 64.0f * style.x_scale;
    }
    // The whole part of the pen places the bitmap and the fraction shifts the outline before
    // rendering: pen 10.3 gives 10 and a delta of 19/64. Monochrome drops the fraction, keeping
    // glyphs on the pixel grid.
    float whole = std::floor(pen);
    FT_Matrix m{FT_Fixed(std::lround(style.x_scale * 65536)), 0, 0,
                FT_Fixed(std::lround(style.y_scale * 65536))};
    FT_Vector delta{style.monochrome ? 0 : FT_Pos(std::lround((pen - whole) * 64)), 0};
    FT_Set_Transform(face, &m, &delta);
    if (FT_Load_Glyph(face, gi, load) == 0) {
      FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      PlacedGlyph g{
          int(whole) + slot->bitmap_left, -slot->bitmap_top, int(bm.width), int(bm.rows), {}};
      g.cov.resize(size_t(g.w) * g.h);
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
          const unsigned char* row = bm.buffer + y * bm.pitch;
          // Mono rows pack eight pixels per byte, leftmost in the high bit: x = 10 reads bit 5 of
          // byte 1.
          float v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? float((row[x >> 3] >> (7 - (x & 7))) & 1)
                                                        : row[x] / 255.0f;
          g.cov[size_t(y) * g.w + x] = v;
        }
      glyphs.push_back(std::move(g));
      pen += slot->advance.x / 64.0f + style.tracking;
    }
    prev = gi;
  }
  // The face outlives this call, so its transform is reset.
  FT_Set_Transform(face, nullptr, nullptr);

  int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
  for (const PlacedGlyph& g : glyphs)
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (g.cov[size_t(y) * g.w + x] > 0) {
          x0 = std::min(x0, g.x + x);
          x1 = std::max(x1, g.x + x + 1);
          y0 = std::min(y0, g.y + y);
          y1 = std::max(y1, g.y + y + 1);
        }
  TextMask out;
  out.advance = pen;
  // No ink, as for an empty string or spaces, leaves the bounds inverted; the advance is still
  // returned.
  if (x1 <= x0) {
    out.coverage = make_plane(1, 1);
    out.ink_left = out.ink_top = 0;
    return out;
  }
  out.coverage = make_plane(x1 - x0, y1 - y0);
  out.ink_left = x0;
  out.ink_top = y0;
  for (const PlacedGlyph& g : glyphs)
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) {
        float v = g.cov[size_t(y) * g.w + x];
        if (v <= 0) continue;
        float& dst = out.coverage.at(g.x + x - x0, g.y + y - y0);
        // Overlapping glyphs add up, capped at 1.
        dst = std::min(1.0f, dst + v);
      }
  return out;
}

float cap_height(const Font& font, const TextStyle& style) {
  return float(-render_text(font, "H", style).ink_top);
}

float descender_depth(const Font& font, const TextStyle& style) {
  TextMask m = render_text(font, "p", style);
  // Bottom edge of the ink: top -9 with height 12 gives 3 pixels below the baseline.
  return float(m.ink_top + m.coverage.height);
}
