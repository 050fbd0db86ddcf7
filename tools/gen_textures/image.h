// Float images and the whole-image operations the recipes chain: resampling, blur, glow,
// borders and tone mapping. Pixel (0, 0) is the top-left texel (the first JPEG scanline).
#pragma once

#include <vector>

#include "texmath.h"

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// One channel: coverage masks, height fields.
struct Plane {
  int width = 0, height = 0;
  std::vector<float> values;
  float& at(int x, int y) { return values[size_t(y) * width + x]; }
  float at(int x, int y) const { return values[size_t(y) * width + x]; }
};

Image make_image(int width, int height, Rgb fill = {0, 0, 0});
Plane make_plane(int width, int height, float fill = 0);

// Bilinear sample at pixel coordinates (x, y) where integer + 0.5 is a texel centre; `wrap`
// repeats the image, otherwise edge texels extend outward.
Rgb sample(const Image& img, float x, float y, bool wrap);
float sample(const Plane& p, float x, float y, bool wrap);

// Box-filtered resize of src onto dst's size (dst must be sized). Exact area average for
// reductions; bilinear for enlargements.
void resample(Image& dst, const Image& src);
void resample(Plane& dst, const Plane& src);

// Approximate Gaussian blur of standard deviation `sigma` pixels (three box passes per axis);
// `wrap` makes the blur periodic, otherwise the edges are extended.
void blur(Image& img, float sigma, bool wrap);
void blur(Plane& p, float sigma, bool wrap);

// dst += src * gain, texel by texel (same size).
void add(Image& dst, const Image& src, float gain);
// dst += blur(src, sigma) * gain: a soft halo around the bright parts of src.
void add_glow(Image& dst, const Image& src, float sigma, float gain, bool wrap);
// Each channel multiplied by k (colour grade).
void scale(Image& img, Rgb k);

// Soft highlight roll-off: identity below `knee`, then approaches 1 exponentially.
void soft_clip(Image& img, float knee);

// Paints the outer `texels` rows and columns black and ramps the next `ramp` texels in.
void darken_border(Image& img, int texels, int ramp);
// Multiplies rows y0..y1-1 by 0 (exclusive end, clipped to the image).
void black_rows(Image& img, int y0, int y1);

// Mean colour over the texel rectangle [x0, x1) x [y0, y1).
Rgb mean_colour(const Image& img, int x0, int y0, int x1, int y1);
