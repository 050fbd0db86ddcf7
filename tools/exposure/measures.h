// Measures of a finished frame as a viewer sees it: how much of it is white, lit or black, and
// how well a word stands out against the pixels around it. Pixels are 8-bit RGB.
#pragma once
#include <cstddef>
#include <vector>

// A pixel counts as white when its smallest channel is at least 98 % (250 of 255), as lit when
// its grey level (the mean of its channels) is above 25 %, as near black when its largest
// channel is at most 5 % (12 of 255).
inline bool is_white(const unsigned char* p) {
  return p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
}
inline bool is_lit(const unsigned char* p) {
  return p[0] + p[1] + p[2] > 191;
}
inline bool is_near_black(const unsigned char* p) {
  return p[0] <= 12 && p[1] <= 12 && p[2] <= 12;
}

struct Exposure {
  double mean;   // mean grey level, 0..1
  double white;  // shares of the pixels, 0..1
  double lit;
  double black;
};

// Over `count` packed RGB pixels.
Exposure measure_exposure(const unsigned char* rgb, size_t count);

// Relative luminance of an sRGB colour (channels linearised, Rec. 709 weights), 0..1.
double relative_luminance(const unsigned char* p);

// The contrast ratio of two luminances, (lighter + 0.05) / (darker + 0.05): 1 to 21.
double contrast_ratio(double a, double b);

// The median (q = 0.5) or another quantile of the values, by linear interpolation; 0 if empty.
double quantile(std::vector<double> values, double q);
