#include "words.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/textures.h"
#include "recipes.h"
#include "scenes/on_screen_text.h"

namespace {

// An atlas as the brightest channel of each texel, 0..1, top row first.
struct Atlas {
  int width = 0, height = 0;
  bool clamp = false;
  std::vector<float> value;
};

Atlas captions_a, captions_b, titles_kpadcv, titles_fa2wab, greetings_atlas;

bool load_atlas(Atlas& atlas, const std::string& path, bool clamp) {
  int width = 0, height = 0;
  unsigned char* rgb = read_jpeg_rgb(path.c_str(), &width, &height);
  if (rgb == nullptr) return false;
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  atlas = {width, height, clamp, std::vector<float>(size_t(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = rgb + stride * y + 3 * x;
      atlas.value[size_t(y) * width + x] = std::max({p[0], p[1], p[2]}) / 255.0f;
    }
  free(rgb);
  return true;
}

// GL_LINEAR lookup at texture coordinates (s, t); GL_CLAMP blends in the black border.
float sample(const Atlas& a, float s, float t) {
  const float x = s * a.width - 0.5f, y = t * a.height - 0.5f;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  auto at = [&](int i, int j) -> float {
    if (a.clamp) {
      if (i < 0 || j < 0 || i >= a.width || j >= a.height) return 0;
    } else {
      i = ((i % a.width) + a.width) % a.width;
      j = ((j % a.height) + a.height) % a.height;
    }
    return a.value[size_t(j) * a.width + i];
  };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

// A quad of the overlay projection (screen fractions, y down) and its texture coordinates.
struct Quad {
  float x0, y0, x1, y1, s0, t0, s1, t1;
  const Atlas* atlas;
};

constexpr float text_level = 0.5f;  // a texel at least this bright is text
constexpr float ink_level = 0.06f;  // one above this is ink (text, halo or glow)

std::string quoted(const char* text) {
  return std::string("\"") + text + "\"";
}

// The layers a word draws at demo_time t, and how many of them must show text at a pixel.
std::vector<Quad> word_layers(const Word& w, double t, int& needed) {
  needed = 1;
  std::vector<Quad> out;
  if (w.kind == Word::caption) {
    // draw_text_line's geometry: left edge 2.1 x - 1, width 3 (0.05 age + 0.1), height 0.1.
    float age, x, y;
    if (w.index < 22) {
      const OpeningCaption& c = opening_captions[w.index];
      age = static_cast<float>(static_cast<float>(t - 4) - c.offset);
      x = c.x, y = c.y;
    } else {
      const ClosingCaption& c = closing_captions[w.index - 24];
      age = static_cast<float>((t - 52) - c.offset);
      x = c.x, y = c.y;
    }
    const int line = w.index, in_atlas = line % 16, row = in_atlas % 8;
    const float s0 = in_atlas > 7 ? 0.5f : 0.0f, t0 = float(row * 0.125);
    const float x0 = float(2.1 * x - 1), width = float(3 * (0.05 * age + 0.1));
    out.push_back({x0, y, x0 + width, float(y + 0.1), s0, t0, s0 + 0.5f, t0 + 0.125f,
                   line > 15 ? &captions_b : &captions_a});
  } else if (w.kind == Word::band) {
    // Copy 0 of the strip echo; at the peak the spreads are 0 and all ten copies coincide.
    float top = 0.75f, bottom = 1;
    const Atlas* atlas = &titles_fa2wab;
    if (w.index < 18) {
      const TitleBand& b = title_bands[w.index];
      top = b.top, bottom = b.bottom;
      atlas = b.texture == &tex_kpadcv ? &titles_kpadcv : &titles_fa2wab;
    }
    const float h0 = bottom - top;
    out.push_back({0, 0.5f - h0, 1, 0.5f + h0, 0, top, 1, bottom, atlas});
  } else {
    // draw_greeting's twenty layers, each 1 % larger; text where half of them show text.
    const GreetingWindow& g = greeting_windows[w.index];
    const float x = static_cast<float>(static_cast<float>(t - 22) - g.start);
    float e = static_cast<float>(0.2 * x + 0.05);
    const float ta = static_cast<float>(w.index) / greeting_bands;
    const float tb = ta + 1.0f / greeting_bands;
    for (int layer = 0; layer < greeting_layers; ++layer) {
      out.push_back({float(0.5 - 6.0 * e), float(0.5 - e), float(0.5 + 6.0 * e), float(0.5 + e), 0,
                     ta, 1, tb, &greetings_atlas});
      e = 1.01f * e;
    }
    needed = greeting_layers / 2;
  }
  return out;
}

// Pixel bounds [x0, x1) x [y0, y1) of a set of quads, clipped to the screen.
struct Box {
  int x0, y0, x1, y1;
};
Box bounds(const std::vector<Quad>& quads, int margin) {
  Box b = {screen_width, screen_height, 0, 0};
  for (const Quad& q : quads) {
    b.x0 = std::min(b.x0, int(std::floor(q.x0 * screen_width)) - margin);
    b.y0 = std::min(b.y0, int(std::floor(q.y0 * screen_height)) - margin);
    b.x1 = std::max(b.x1, int(std::ceil(q.x1 * screen_width)) + margin);
    b.y1 = std::max(b.y1, int(std::ceil(q.y1 * screen_height)) + margin);
  }
  return {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, screen_width),
          std::min(b.y1, screen_height)};
}

// Marks, inside `box`, the pixels where at least `needed` layers show text (text = 1) and
// where any layer shows ink (ink = 1).
void mark(const std::vector<Quad>& quads, int needed, const Box& box, std::vector<char>* text,
          std::vector<char>& ink) {
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const float fx = (x + 0.5f) / screen_width, fy = (y + 0.5f) / screen_height;
      int count = 0;
      bool inked = false;
      for (const Quad& q : quads) {
        if (fx < q.x0 || fx >= q.x1 || fy < q.y0 || fy >= q.y1) continue;
        const float u = (fx - q.x0) / (q.x1 - q.x0), v = (fy - q.y0) / (q.y1 - q.y0);
        const float value = sample(*q.atlas, q.s0 + (q.s1 - q.s0) * u, q.t0 + (q.t1 - q.t0) * v);
        count += value >= text_level;
        inked |= value > ink_level;
      }
      const size_t i = size_t(y) * screen_width + x;
      if (text && count >= needed) (*text)[i] = 1;
      if (inked) ink[i] = 1;
    }
}

bool drawn_at(const Word& w, double t) {
  return t > w.from && t < w.to;
}

}  // namespace

bool load_word_atlases(const std::string& data_dir) {
  return load_atlas(captions_a, data_dir + "/alkutxt.jpg", false) &&
         load_atlas(captions_b, data_dir + "/alkutxt2.jpg", false) &&
         load_atlas(titles_kpadcv, data_dir + "/kpadcv.jpg", false) &&
         load_atlas(titles_fa2wab, data_dir + "/fa2wab.jpg", false) &&
         load_atlas(greetings_atlas, data_dir + "/greetmap.jpg", true);
}

std::vector<Word> words_on_screen() {
  std::vector<Word> words;
  // Title bands: consecutive rows showing the same band are one appearance; it peaks at its
  // zoom echo, else as its still row begins (still bands only get darker, under the closing
  // grain), else at its sharp moment.
  for (int row = 0; row < 18;) {
    const TitleBand& first = title_bands[row];
    int last = row;
    while (last + 1 < 18 && title_bands[last + 1].texture == first.texture &&
           title_bands[last + 1].top == first.top &&
           title_bands[last + 1].from == title_bands[last].to)
      ++last;
    double peak = -1;
    for (int r = row; r <= last; ++r) {
      const TitleBand& b = title_bands[r];
      if (b.zoom_centre > 0)
        peak = b.zoom_centre;
      else if (peak < 0 && b.motion == BandMotion::still)
        peak = b.from + 0.01;
    }
    if (peak < 0) peak = first.centre;
    const bool fa2wab = first.texture == &tex_fa2wab;
    char where[64];
    snprintf(where, sizeof where, "%s %g-%g", fa2wab ? "fa2wab" : "kpadcv", first.top,
             first.bottom);
    words.push_back({Word::band, quoted(title_band_text(fa2wab, first.top)) + " (" + where + ")",
                     first.from, title_bands[last].to, peak, row});
    row = last + 1;
  }
  // The cube shell's fading band, 0.75-1 of "fa2wab.jpg" from demo 8 to 8.2, brightest at 8.
  words.push_back({Word::band,
                   quoted(title_band_text(true, 0.75f)) + " (fa2wab 0.75-1, cube shell)", 8.0, 8.2,
                   8.0, 18});
  for (int line = 0; line < 22; ++line) {
    const OpeningCaption& c = opening_captions[line];
    words.push_back({Word::caption,
                     quoted(caption_word(line)) + " (line " + std::to_string(line) + ")",
                     4 + c.start, 4 + c.end, 4 + (c.start + c.end) / 2, line});
  }
  for (const ClosingCaption& c : closing_captions)
    words.push_back({Word::caption,
                     quoted(caption_word(c.line)) + " (line " + std::to_string(c.line) + ")",
                     52 + c.start, 53, 52 + (c.start + 1) / 2, c.line});
  for (int k = 0; k < 11; ++k) {
    const GreetingWindow& g = greeting_windows[k];
    // The level peaks 0.05 after the window opens.
    words.push_back({Word::greeting,
                     quoted(greeting_word(k)) + " (greeting " + std::to_string(k) + ")",
                     22 + g.start, 22 + g.end, 22 + g.start + 0.05, k});
  }
  return words;
}

WordPixels word_pixels(const Word& word, double t, const std::vector<Word>& all) {
  constexpr int widest = 48;  // farthest the surround reaches from the text, pixels
  int needed = 1;
  const std::vector<Quad> quads = word_layers(word, t, needed);
  const Box box = bounds(quads, widest);
  std::vector<char> text(size_t(screen_width) * screen_height, 0), ink(text.size(), 0);
  mark(quads, needed, box, &text, ink);
  for (const Word& other : all) {
    if (&other == &word || !drawn_at(other, t)) continue;
    int other_needed = 1;
    const std::vector<Quad> other_quads = word_layers(other, t, other_needed);
    mark(other_quads, other_needed, bounds(other_quads, 0), nullptr, ink);
  }
  WordPixels out;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x)
      if (text[size_t(y) * screen_width + x]) out.text.push_back(y * screen_width + x);
  if (out.text.empty()) return out;
  // Distance (in the largest of dx, dy) from the nearest text pixel, within the box.
  const int bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  std::vector<int> across(size_t(bw) * bh, widest + 1), dist(across.size(), widest + 1);
  for (int y = 0; y < bh; ++y) {
    int last = -1000;
    for (int x = 0; x < bw; ++x) {
      if (text[size_t(y + box.y0) * screen_width + x + box.x0]) last = x;
      across[size_t(y) * bw + x] = std::min(x - last, widest + 1);
    }
    last = 1000000;
    for (int x = bw - 1; x >= 0; --x) {
      if (text[size_t(y + box.y0) * screen_width + x + box.x0]) last = x;
      across[size_t(y) * bw + x] =
          std::min(across[size_t(y) * bw + x], std::min(last - x, widest + 1));
    }
  }
  for (int x = 0; x < bw; ++x)
    for (int y = 0; y < bh; ++y) {
      int best = widest + 1;
      for (int dy = -std::min(y, widest); dy <= widest && y + dy < bh; ++dy)
        best = std::min(best, std::max(std::abs(dy), across[size_t(y + dy) * bw + x]));
      dist[size_t(y) * bw + x] = best;
    }
  // The surround: ink-free pixels out to the distance that gathers as many as the text has.
  for (int reach = 4; reach <= widest; reach += 4) {
    out.surround.clear();
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x) {
        const size_t i = size_t(y + box.y0) * screen_width + x + box.x0;
        if (!ink[i] && dist[size_t(y) * bw + x] <= reach) out.surround.push_back(int(i));
      }
    if (out.surround.size() >= out.text.size()) break;
  }
  return out;
}

WordContrast word_contrast(const WordPixels& pixels, const unsigned char* bottom_up_rgb) {
  auto mean_luminance = [&](const std::vector<int>& set) {
    double sum = 0;
    for (int i : set) {
      const int x = i % screen_width, y = i / screen_width;
      sum += relative_luminance(bottom_up_rgb +
                                (size_t(screen_height - 1 - y) * screen_width + x) * 3);
    }
    return set.empty() ? 0.0 : sum / set.size();
  };
  if (pixels.text.empty() || pixels.surround.empty()) return {0, 0, 0};
  const double text = mean_luminance(pixels.text), surround = mean_luminance(pixels.surround);
  return {text, surround, contrast_ratio(text, surround)};
}
