// The words of the demo as they stand on screen: every caption line of the opening and closing
// scenes, every title band of the opening scene and the cube shell, every greeting. For each
// one, when it is drawn, when it peaks, and at a given moment which pixels of the 640x480 frame
// show its text and which show what lies around it, found from the scenes' own placement
// tables and the atlas texels (a texel is text when its brightest channel is at least half).
#pragma once
#include <string>
#include <vector>

#include "measures.h"
#include "toolkit/screen.h"

// One caption, band or greeting. Times are demo_time.
struct Word {
  enum Kind { caption, band, greeting } kind;
  std::string name;  // what it reads, with where it comes from
  double from, to;   // drawn while from < t < to (up to the scene's own inclusive ends)
  double peak;       // the moment it is measured: fully drawn, undistorted, at its brightest
  int index;         // line, band row or greeting number
};

std::vector<Word> words_on_screen();

// Reads the caption, title and greeting atlases from the data directory; false if one is missing.
bool load_word_atlases(const std::string& data_dir);

// The pixels (top-down index y * 640 + x) of a word at demo_time t: its text, and the surround,
// the nearest pixels around it that no word drawn at t covers with any ink.
struct WordPixels {
  std::vector<int> text;
  std::vector<int> surround;
};
WordPixels word_pixels(const Word& word, double t, const std::vector<Word>& all);

// Mean relative luminance of the text and of the surround in a frame read bottom row first, and
// their contrast ratio (0 when either set is empty).
struct WordContrast {
  double text, surround, ratio;
};
WordContrast word_contrast(const WordPixels& pixels, const unsigned char* bottom_up_rgb);
