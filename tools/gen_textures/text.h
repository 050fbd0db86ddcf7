// Text through FreeType with Debian's DejaVu fonts: a string becomes a coverage mask cropped
// to its ink, with the offsets that place it relative to the pen origin and baseline.
#pragma once

#include <string>

#include "image.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// One font file opened in its own FreeType library instance (safe to use one per thread).
class Font {
 public:
  // `file` is a name inside the DejaVu font directory, e.g. "DejaVuSans-Bold.ttf".
  explicit Font(const char* file);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  FT_FaceRec_* face() const { return face_; }

 private:
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

struct TextStyle {
  float pixel_size;         // em size in pixels before the scales
  float x_scale = 1;        // horizontal stretch of the rendered glyphs
  float y_scale = 1;        // vertical stretch (0.6667 authors text for a 1.5x vertical stretch)
  float tracking = 0;       // extra pixels between letters
  bool monochrome = false;  // 1-bit hinted bitmaps (blocky glyph grids)
};

struct TextMask {
  Plane coverage;  // 0..1, cropped to the inked pixels
  int ink_left;    // x of the mask's left column relative to the pen origin
  int ink_top;     // y of the mask's top row relative to the baseline (negative: above)
  float advance;   // pen advance of the whole string, pixels
};

TextMask render_text(const Font& font, const std::string& text, const TextStyle& style);

// Height in pixels of capitals above the baseline and of descenders below it for `style`.
float cap_height(const Font& font, const TextStyle& style);
float descender_depth(const Font& font, const TextStyle& style);
