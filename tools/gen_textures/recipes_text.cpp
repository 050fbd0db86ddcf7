// Lettering: the two caption atlases, the greeting bands, the two title band atlases, the
// bitmap glyph grid and the extruded 3D lettering. All text is DejaVu through FreeType.
//
// Caption cells are 256 x 64 texels (2 columns x 8 rows at 512^2), one word each, left-
// aligned, sized so that every word of a screen row shares one size and stays inside its
// "fit" (the fraction of the cell it may fill before the next word starts on screen).
// Greetings and title bands are authored for the vertical stretch the scenes apply.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "draw.h"
#include "noise.h"
#include "recipes.h"
#include "text.h"

namespace {

// The typographic system: one display face (titles, the logotype, the 3D lettering), one text
// face (captions, greetings), and the glyph grid's monospace kept to the background tiles.
constexpr const char* kBold = "DejaVuSans-Bold.ttf";  // the text face
constexpr const char* kDisplay = "DejaVuSansCondensed-Bold.ttf";
constexpr const char* kMonoBold = "DejaVuSansMono-Bold.ttf";

// ---------------------------------------------------------------- captions

struct CaptionCell {
  const char* word;  // "" for an unused (black) cell
  float fit;         // largest fraction of the cell width the ink may reach
  int row_group;     // one text size per group: the words of a screen row, the credit lines
};

// Lines 0-15 (alkutxt.jpg) and 16-31 (alkutxt2.jpg), in line order.
constexpr CaptionCell kCaptions[32] = {
    {"the", 0.36f, 0},
    {"tide", 1.00f, 0},
    {"of", 0.60f, 1},
    {"light", 0.60f, 1},
    {"and", 0.63f, 1},
    {"sound", 0.96f, 1},
    {"no", 0.33f, 2},
    {"frames", 1.00f, 2},
    {"only", 0.73f, 3},
    {"flowing", 0.71f, 3},
    {"time", 1.00f, 3},
    {"in", 0.31f, 4},
    {"sixteen", 0.63f, 4},
    {"beats", 1.00f, 4},
    {"per", 0.86f, 5},
    {"pattern", 1.00f, 5},
    {"every", 0.61f, 6},
    {"pixel", 1.00f, 6},
    {"is", 0.36f, 7},
    {"computed", 1.00f, 7},
    {"from", 0.56f, 8},
    {"numbers", 1.00f, 8},
    {"", 0, 9},
    {"", 0, 10},
    {"thank you", 1.00f, 12},
    {"for watching", 1.00f, 12},
    {"the", 0.37f, 13},
    {"tide", 0.91f, 13},
    {"has", 0.39f, 14},
    {"turned", 0.90f, 14},
    {"good", 0.68f, 15},
    {"night", 0.89f, 15},
};
constexpr int kCaptionGroups = 16;

struct CaptionLayout {
  int cell_w = 256, cell_h = 64;
  float max_em = 40;            // em size when nothing forces it smaller
  float glyph_fraction = 0.6f;  // cap-to-descender height as a fraction of the cell height
  int margin_left = 8;          // texels from the cell's left edge to the first ink
  int gap_to_next = 14;         // texels kept clear before the next word's start
  int gutter = 4;               // black texels on every cell edge
};
constexpr CaptionLayout kCaptionLayout{};

// Right-most texel (exclusive) the ink of a word may reach inside its cell.
int caption_ink_limit(const CaptionCell& cell, const CaptionLayout& l) {
  int room = int(cell.fit * l.cell_w);
  return cell.fit >= 0.9f ? std::min(room, l.cell_w - l.gutter - 4) : room - l.gap_to_next;
}

// The em size each row group uses: the largest up to `max_em` that fits every word.
std::vector<float> caption_group_sizes(const Font& font, const CaptionLayout& l, float max_em) {
  std::vector<float> size(kCaptionGroups, max_em);
  for (const CaptionCell& cell : kCaptions) {
    if (!*cell.word) continue;
    TextMask m = render_text(font, cell.word, {max_em});
    float width = float(m.ink_left + m.coverage.width);
    float room = float(caption_ink_limit(cell, l) - l.margin_left);
    if (width > room) size[cell.row_group] = std::min(size[cell.row_group], max_em * room / width);
  }
  return size;
}

void draw_caption_atlas(Image& out, int first_line) {
  const CaptionLayout& l = kCaptionLayout;
  Font font(kBold);
  // The em size whose cap-to-descender block takes glyph_fraction of the cell height.
  TextStyle probe{l.max_em};
  float block = cap_height(font, probe) + descender_depth(font, probe);
  float em = std::min(l.max_em, l.glyph_fraction * l.cell_h / block * l.max_em);
  std::vector<float> group_size = caption_group_sizes(font, l, em);
  // One baseline for every cell so the words of a phrase line up on screen: the block from
  // cap height to descender depth at the full size is centred in the cell.
  float cap = cap_height(font, {em}), desc = descender_depth(font, {em});
  int baseline_in_cell = int(std::lround((l.cell_h + cap - desc) / 2));
  for (int i = 0; i < 16; ++i) {
    const CaptionCell& cell = kCaptions[first_line + i];
    if (!*cell.word) continue;
    int cx = i > 7 ? l.cell_w : 0, cy = (i % 8) * l.cell_h;
    TextMask m = render_text(font, cell.word, {group_size[cell.row_group]});
    stamp(out, m.coverage, cx + l.margin_left - std::min(0, m.ink_left),
          cy + baseline_in_cell + m.ink_top, {1, 1, 1}, false);
  }
  // A faint halo keeps the letters soft when they are stretched; gutters stay black.
  add_glow(out, out, 2.0f, 0.18f, false);
  for (int k = 0; k <= 8; ++k) black_rows(out, k * l.cell_h - l.gutter, k * l.cell_h + l.gutter);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      bool gutter = x < l.gutter || x >= out.width - l.gutter ||
                    (x >= l.cell_w - l.gutter && x < l.cell_w + l.gutter);
      if (gutter) out.at(x, y) = {0, 0, 0};
    }
  soft_clip(out, 0.9f);
}

// ---------------------------------------------------------------- greetings

constexpr const char* kGreetings[11] = {"mesa",  "sdl",      "mpg123", "libjpeg-turbo",
                                        "lame",  "freetype", "llvm",   "gcc",
                                        "cmake", "debian",   "linux"};

// The greetings are drawn twenty times, each layer 1 % larger, so strokes far from the centre
// smear: the words are set large, heavy (the text face thickened by a texel) and spaced, so
// that smeared letters stay apart.
struct GreetLayout {
  float em = 51;             // em size on the 8:1 authoring canvas
  float y_scale = 2.0f / 3;  // 12:1 in the file, shown at 8:1
  float tracking = 0.07f;    // extra space between letters, em
  int clear_rows = 4;        // black rows kept at the top and bottom of every band
  int side_margin = 12;
};
constexpr GreetLayout kGreetLayout{};

// Thickens a coverage mask by one texel in every direction (3 x 3 maximum).
Plane embolden(const Plane& p) {
  Plane out = make_plane(p.width + 2, p.height + 2);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      float m = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = x - 1 + dx, sy = y - 1 + dy;
          if (sx >= 0 && sy >= 0 && sx < p.width && sy < p.height) m = std::max(m, p.at(sx, sy));
        }
      out.at(x, y) = m;
    }
  return out;
}

}  // namespace

void make_greetmap(Image& out) {
  const GreetLayout& l = kGreetLayout;
  Font font(kBold);
  const int n = out.width;
  TextStyle style{l.em, 1, l.y_scale, l.tracking * l.em};
  float cap = cap_height(font, style), desc = descender_depth(font, style);
  for (int k = 0; k < 11; ++k) {
    int top = int(std::ceil(k * n / 12.0)), bottom = int(std::floor((k + 1) * n / 12.0));
    TextStyle s = style;
    TextMask m = render_text(font, kGreetings[k], s);
    int room = n - 2 * l.side_margin - 2;
    if (m.coverage.width > room) {
      s.x_scale = float(room) / m.coverage.width;
      s.tracking = style.tracking * s.x_scale;
      m = render_text(font, kGreetings[k], s);
    }
    const Plane heavy = embolden(m.coverage);
    int baseline = int(std::lround((top + bottom + cap - desc) / 2));
    int x = (n - heavy.width) / 2;
    stamp(out, heavy, x, baseline + m.ink_top - 1, {1, 1, 1}, false);
    black_rows(out, top - l.clear_rows, top + l.clear_rows);
    black_rows(out, bottom - l.clear_rows, bottom + l.clear_rows);
  }
  black_rows(out, int(std::floor(11 * n / 12.0)) - l.clear_rows, n);  // band 11 unused
  darken_border(out, 2, 0);
}

void make_alkutxt(Image& out) {
  draw_caption_atlas(out, 0);
}
void make_alkutxt2(Image& out) {
  draw_caption_atlas(out, 16);
}

// ---------------------------------------------------------------- title bands

namespace {

// One band of a title atlas, authored on a 512 x 768 canvas (the scene shows the square atlas
// 1.5x taller than wide), then reduced to 512^2.
struct TitleBand {
  float t_top, t_bottom;  // band limits in texture t
  const char* text;
  const char* font;
  float em;                   // em size on the canvas (reduced if the text is too wide)
  float y_stretch;            // extra vertical stretch of the glyphs
  Rgb glow;                   // halo colour
  Rgb fill_top, fill_bottom;  // letter gradient
  bool streaks;               // thin light lines above and below the text
  bool wave;                  // a wave of light under the text
  float halo = 1;             // strength of the glow around the letters, the wave and streaks
  float tracking = 0.03f;     // extra space between letters, em (the logotype is set wide)
};

constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kFlame{1.0f, 0.45f, 0.1f}, kEmber{0.9f, 0.15f, 0.05f}, kCream{1.0f, 0.93f, 0.8f};
constexpr Rgb kIce{0.75f, 0.9f, 1.0f}, kElectric{0.2f, 0.5f, 1.0f}, kCyan{0.3f, 0.9f, 1.0f};

constexpr TitleBand kKpadcvBands[] = {
    {0.0f, 0.25f, "an audio-visual", kDisplay, 64, 1.0f, kFlame, kCream, kFlame, true, false},
    {0.25f, 0.375f, "real-time", kDisplay, 60, 1.0f, kEmber, kWhite, kFlame, false, false},
    {0.375f, 0.5f, "demonstration", kDisplay, 60, 1.0f, kFlame, kCream, kEmber, false, false},
    {0.5f, 0.625f, "for linux", kDisplay, 60, 1.0f, kEmber, kWhite, kFlame, false, false},
    // The zoom echo adds this band nearly three times over itself: a lighter halo.
    {0.625f, 1.0f, "LUMATIDE", kDisplay, 92, 1.75f, kFlame, kWhite, kEmber, true, true, 0.45f,
     0.12f},
};

constexpr TitleBand kFa2wabBands[] = {
    {0.0f, 0.125f, "opengl 1.x", kDisplay, 60, 1.0f, kElectric, kWhite, kCyan, false, false},
    {0.125f, 0.25f, "sdl 1.2", kDisplay, 60, 1.0f, kElectric, kWhite, kCyan, false, false},
    {0.25f, 0.5f, "139 bpm", kBold, 130, 1.0f, kElectric, kWhite, kElectric, true, true, 0.75f},
    {0.5f, 0.625f, "procedural art", kDisplay, 56, 1.0f, kCyan, kWhite, kIce, false, false},
    {0.625f, 0.75f, "synthesized sound", kDisplay, 56, 1.0f, kCyan, kWhite, kIce, false, false},
    {0.75f, 1.0f, "made with free software", kDisplay, 56, 1.0f, kCyan, kWhite, kIce, true, false},
};

constexpr int kCanvasW = 512, kCanvasH = 768;
constexpr int kTitleSideMargin = 28;  // canvas pixels kept clear at the left and right

void draw_title_band(Image& canvas, const TitleBand& b, const Font& font) {
  int top = int(std::lround(b.t_top * kCanvasH)), bottom = int(std::lround(b.t_bottom * kCanvasH));
  int band_h = bottom - top;
  TextStyle style{b.em, 1, b.y_stretch, b.tracking * b.em};
  TextMask m = render_text(font, b.text, style);
  int room = kCanvasW - 2 * kTitleSideMargin;
  if (m.coverage.width > room) {
    style.pixel_size = b.em * room / m.coverage.width;
    style.tracking = b.tracking * style.pixel_size;
    m = render_text(font, b.text, style);
  }
  float cap = cap_height(font, style);
  // Centre the inked text, plus the wave under it when there is one.
  float wave_room = b.wave ? band_h * 0.2f : 0;
  int y = top + int(std::lround((band_h - m.coverage.height - wave_room) / 2));
  int x = (kCanvasW - m.coverage.width) / 2, baseline = y - m.ink_top;
  int ink_bottom = y + m.coverage.height;

  Image layer = make_image(kCanvasW, kCanvasH);
  // Letters: a vertical gradient from the cap line to the baseline, with a bright rim line
  // two thirds down, chrome-fashion.
  for (int j = 0; j < m.coverage.height; ++j) {
    float v = clamp01(float(y + j - (baseline - cap)) / std::max(1.0f, cap));
    Rgb fill = mix(b.fill_top, b.fill_bottom, v);
    fill += kWhite * (0.5f * std::exp(-std::pow((v - 0.62f) / 0.05f, 2.0f)));
    for (int i = 0; i < m.coverage.width; ++i) layer.at(x + i, y + j) += fill * m.coverage.at(i, j);
  }
  Image halo = make_image(kCanvasW, kCanvasH);
  stamp(halo, m.coverage, x, y, b.glow, false);
  blur(halo, band_h * 0.06f, false);
  add(layer, halo, 1.2f * b.halo);
  Image wide = make_image(kCanvasW, kCanvasH);
  stamp(wide, m.coverage, x, y, b.glow, false);
  blur(wide, band_h * 0.18f, false);
  add(layer, wide, 0.6f * b.halo);

  if (b.streaks) {
    // Hairlines of light above and below the text that fade toward the sides.
    for (int side = 0; side < 2; ++side) {
      float ly = side == 0 ? y - band_h * 0.1f : ink_bottom + wave_room + band_h * 0.1f;
      for (int i = 0; i < kCanvasW; ++i) {
        float fade = std::pow(std::sin(kPi * i / kCanvasW), 3.0f);
        for (int dy = -3; dy <= 3; ++dy) {
          int yy = int(ly) + dy;
          if (yy <= top || yy >= bottom) continue;
          layer.at(i, yy) += b.glow * (fade * std::exp(-0.8f * dy * dy) * 0.9f * b.halo);
        }
      }
    }
  }
  if (b.wave) {
    // A wave of light running under the logotype.
    std::vector<Point> crest;
    float base = ink_bottom + wave_room * 0.55f;
    for (int i = 0; i <= 128; ++i) {
      float u = i / 128.0f;
      crest.push_back({kTitleSideMargin + u * (kCanvasW - 2 * kTitleSideMargin),
                       base - band_h * 0.04f * std::sin(kTwoPi * 2.5f * u) * std::sin(kPi * u)});
    }
    add_polyline(layer, crest, false, b.fill_top * 0.9f, {1.6f, 3.0f, 0.6f}, false);
    Image wave_glow = make_image(kCanvasW, kCanvasH);
    add_polyline(wave_glow, crest, false, b.glow, {3.0f, 0, 0}, false);
    blur(wave_glow, 6, false);
    add(layer, wave_glow, 1.5f * b.halo);
  }
  // Keep the light off the band limits: fade out over the outer 8 % of the band.
  int fade = std::max(6, int(band_h * 0.08f));
  for (int yy = top; yy < bottom; ++yy) {
    float w = smoothstep(0.0f, float(fade), float(std::min(yy - top, bottom - 1 - yy)) - 6);
    for (int xx = 0; xx < kCanvasW; ++xx) canvas.at(xx, yy) += layer.at(xx, yy) * w;
  }
}

void draw_title_atlas(Image& out, std::span<const TitleBand> bands) {
  Image canvas = make_image(kCanvasW, kCanvasH);
  for (const TitleBand& b : bands) {
    Font font(b.font);
    draw_title_band(canvas, b, font);
  }
  soft_clip(canvas, 0.85f);
  resample(out, canvas);
  // At least four black texel rows on each side of every band limit and at the edges.
  for (const TitleBand& b : bands) {
    int t = int(std::lround(b.t_top * out.height));
    black_rows(out, t - 4, t + 4);
  }
  darken_border(out, 4, 0);
}

}  // namespace

const char* caption_word(int line) {
  return line >= 0 && line < 32 ? kCaptions[line].word : "";
}

const char* greeting_word(int k) {
  return k >= 0 && k < 11 ? kGreetings[k] : "";
}

const char* title_band_text(bool fa2wab, float t_top) {
  for (const TitleBand& b :
       fa2wab ? std::span<const TitleBand>(kFa2wabBands) : std::span<const TitleBand>(kKpadcvBands))
    if (b.t_top == t_top) return b.text;
  return "";
}

void make_kpadcv(Image& out) {
  draw_title_atlas(out, kKpadcvBands);
}
void make_fa2wab(Image& out) {
  draw_title_atlas(out, kFa2wabBands);
}

// ---------------------------------------------------------------- text1: glyph grid

namespace {
// 32 rows of 32 characters; row 0 starts with ink so the top-left corner always shows glyphs.
constexpr const char* kGlyphRows[32] = {
    "LUMATIDE:139BPM/4-4 OPENGL1.X   ",  "0000 4C 55 4D 41 54 49 44 45 0A ",
    "for(p=0;p<54.5;p+=1/16)beat(p); ",  "0010 31 33 39 20 62 70 6D 00 FF ",
    "SPHERE_MAP GL_ONE,GL_ONE ADD+MUL",  "0020 A5 5A C3 3C 96 69 0F F0 81 ",
    "smoke:fbm(8)+warp  glow:128x128 ",  "0030 DE AD BE EF CA FE BA BE 42 ",
    "PATTERN 00 01 02 03 04 05 06 07 ",  "0040 7F 3E 1C 08 08 1C 3E 7F 00 ",
    "x=2.1*x-1; w=3*(.05*age+.1);    ",  "0050 12 34 56 78 9A BC DE F0 11 ",
    ">>> RENDER FRAME 000001 OK <<<  ",  "0060 FF 00 FF 00 AA 55 AA 55 C0 ",
    "tri_wave(t) rhythm_pulse(64*t)  ",  "0070 01 02 04 08 10 20 40 80 FE ",
    "DEMO_TIME=SECONDS*139/960       ",  "0080 6C 75 6D 61 74 69 64 65 21 ",
    "#define BEAT (1.0/16)  /* u */  ",  "0090 3A 3A 3A 2E 2E 2E 7C 7C 7C ",
    "MESH 06 1721V 3438F INWARD      ",  "00A0 00 11 22 33 44 55 66 77 88 ",
    "{}[]()<>+-*/=!?#$%&@^~|;:,.'`\"_ ", "00B0 99 AA BB CC DD EE FF 10 20 ",
    "the tide of light and sound     ",  "00C0 E0 E1 E2 E3 E4 E5 E6 E7 E8 ",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",  "00D0 F1 F2 F3 F4 F5 F6 F7 F8 F9 ",
    "glCallList(6);glCopyTexImage2D  ",  "00E0 5F 5F 5F 2A 2A 2A 3D 3D 3D ",
    "ZOOM ECHO 20x1.02 ; STRIP ECHO  ",  "00F0 0D 0A 0D 0A 00 00 13 37 00 ",
};
// Silver, electric blue, orange and deep red, none at full white: the atlas is added over the
// opening scene's captions as big sprites and over the zoom glow as a tile, where a bright grid
// would swamp the words and the mesh.
// The grid is the background texture of three scenes, never a voice of its own: dimmed and
// tinted to the palette (electric blue, violet, copper, deep red; no grey or white).
constexpr Rgb kGlyphTints[4] = {
    {0.16f, 0.34f, 0.7f}, {0.36f, 0.2f, 0.62f}, {0.66f, 0.3f, 0.08f}, {0.6f, 0.1f, 0.08f}};
}  // namespace

void make_text1(Image& out) {
  Font font(kMonoBold);
  const int cell = out.width / 32;
  TextStyle style{float(cell) + 1.5f, 1, 1, 0, true};
  for (int row = 0; row < 32; ++row) {
    Rgb tint = kGlyphTints[(row / 2 + row) % 4] * (row % 2 ? 0.8f : 1.0f);
    for (int col = 0; col < 32; ++col) {
      char ch = kGlyphRows[row][col];
      if (ch == ' ' || ch == 0) continue;
      TextMask m = render_text(font, std::string(1, ch), style);
      // Centre each glyph in its 8 x 8 cell with its baseline one texel above the cell floor.
      int x = col * cell + (cell - m.coverage.width) / 2;
      int y = row * cell + cell - 1 + m.ink_top;
      y = std::clamp(y, row * cell, row * cell + cell - m.coverage.height);
      stamp(out, m.coverage, x, y, tint, true);
    }
  }
  for (Rgb& p : out.pixels) p = {clamp01(p.r), clamp01(p.g), clamp01(p.b)};
}

// ---------------------------------------------------------------- 3dstylee: 3D lettering

namespace {
struct StyleRow {
  const char* text;                 // ends in a space: the wrap seam falls in it
  Rgb face_top, face_bottom, side;  // saturated, so layered and glowing uses keep their hue
};
// Each row starts at the tile's left edge and ends in a separator and a space, so that where the
// atlas is seen whole (upright, full screen) or wrapped, no word is cut by the seam. Colours from
// the palette's three families: fire, electric, violet.
constexpr StyleRow kStyleRows[8] = {
    {"LUMATIDE + ", {1.0f, 0.85f, 0.35f}, {1.0f, 0.45f, 0.05f}, {0.45f, 0.08f, 0.02f}},
    {"139 BPM + ", {0.55f, 0.9f, 1.0f}, {0.15f, 0.45f, 1.0f}, {0.04f, 0.08f, 0.35f}},
    {"LIGHT WAVE + ", {1.0f, 0.55f, 0.35f}, {0.9f, 0.12f, 0.08f}, {0.35f, 0.03f, 0.02f}},
    {"OPENGL + ", {0.6f, 0.95f, 1.0f}, {0.1f, 0.65f, 0.95f}, {0.02f, 0.15f, 0.3f}},
    {"ORANGE SUN + ", {1.0f, 0.85f, 0.4f}, {1.0f, 0.6f, 0.1f}, {0.45f, 0.15f, 0.02f}},
    {"DEEP BLUE + ", {0.6f, 0.65f, 1.0f}, {0.3f, 0.3f, 1.0f}, {0.1f, 0.05f, 0.35f}},
    {"SOUND + ", {0.8f, 0.65f, 1.0f}, {0.55f, 0.3f, 0.95f}, {0.18f, 0.06f, 0.35f}},
    {"ZOOM BLUR + ", {1.0f, 0.75f, 0.5f}, {1.0f, 0.3f, 0.1f}, {0.4f, 0.05f, 0.02f}},
};
constexpr int kExtrude = 5;  // texels of depth, toward the bottom right
// The ground stays near black: the corridor scene sphere-maps this atlas over most of the
// screen and adds a glow of itself, so only the lettering should carry light.
constexpr Rgb kStyleGroundTop{0.035f, 0.014f, 0.065f}, kStyleGroundBottom{0.01f, 0.007f, 0.03f};
constexpr float kStyleGrid = 1.8f;   // the faint pixel grid, relative to the ground
constexpr float kStyleSide = 0.7f;   // extrusion brightness
constexpr float kStyleFace = 0.85f;  // face brightness (the bevel highlight is added on top)
// Small lit studs where the grid meets the row edges, every 32 texels. The one on texel
// (128, 128) is the flat colour the full-screen use of this atlas opens on.
constexpr Rgb kStyleStud{0.55f, 0.22f, 0.8f};
constexpr int kStyleStudStep = 32;
}  // namespace

void make_3dstylee(Image& out) {
  Font font(kDisplay);
  const int n = out.width, row_h = n / 8;
  // Ground: a dark violet gradient per row with a faint pixel grid.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float v = float(y % row_h) / row_h;
      Rgb c = mix(kStyleGroundTop, kStyleGroundBottom, v);
      if (x % 8 == 0 || y % 8 == 0) c = c * kStyleGrid;
      // Studs: texels 126..129 around each crossing, the inner 2 x 2 brightest.
      int sx = (x + 2) % kStyleStudStep, sy = (y + 2) % kStyleStudStep;
      if (sx < 4 && sy < 4) {
        bool inner = (sx == 1 || sx == 2) && (sy == 1 || sy == 2);
        c = kStyleStud * (inner ? 1.0f : 0.45f);
      }
      out.at(x, y) = c;
    }
  for (int r = 0; r < 8; ++r) {
    const StyleRow& row = kStyleRows[r];
    TextStyle style{float(row_h) * 0.95f};
    TextMask probe = render_text(font, row.text, style);
    style.x_scale = n / probe.advance;  // the row's text spans exactly one tile width
    TextMask m = render_text(font, row.text, style);
    float cap = cap_height(font, style);
    int baseline = r * row_h + int(std::lround((row_h - kExtrude + cap) / 2));
    int x0 = m.ink_left + 2, y0 = baseline + m.ink_top;
    // Extrusion: stacked copies from the back, darker further back, then a dark outline.
    for (int d = kExtrude; d >= 1; --d)
      paint(out, m.coverage, x0 + d, y0 + d, row.side * (kStyleSide * (1.3f - 0.12f * d)), true);
    // Face: vertical gradient with a bevel lit from the top left (mask gradient).
    Plane soft = m.coverage;
    blur(soft, 1.0f, false);
    Plane face = m.coverage;
    for (int j = 0; j < face.height; ++j)
      for (int i = 0; i < face.width; ++i) {
        float c = m.coverage.at(i, j);
        if (c <= 0) continue;
        float v = clamp01(float(j) / face.height);
        float gx = sample(soft, i + 0.5f - 1, j + 0.5f, false) -
                   sample(soft, i + 0.5f + 1, j + 0.5f, false);
        float gy = sample(soft, i + 0.5f, j + 0.5f - 1, false) -
                   sample(soft, i + 0.5f, j + 0.5f + 1, false);
        float bevel = std::clamp(-(gx + gy) * 1.2f, -0.5f, 0.8f);
        Rgb col = mix(row.face_top, row.face_bottom, v) * (kStyleFace * (1.0f + 0.25f * bevel));
        col += Rgb{1, 1, 1} * std::max(0.0f, bevel - 0.3f);
        Plane dot = make_plane(1, 1, c);
        paint(out, dot, x0 + i, y0 + j, col, true);
      }
  }
  for (Rgb& p : out.pixels) p = {clamp01(p.r), clamp01(p.g), clamp01(p.b)};
}
