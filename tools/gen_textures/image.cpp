/*
 * Images and planes are flat row-major arrays, and the templates here run the same sampling,
 * resizing and blurring code on colours and single floats. Resizing and blurring are separable:
 * rows are handled first, then columns, by passing a stride to a one-dimensional helper. The
 * remaining operations change an image in place or reduce a rectangle of it to a mean. Values are
 * not limited to 0..1 along the way; the soft clip is the step that compresses highlights.
 */
#include "image.h"

#include <cmath>

Image make_image(int width, int height, Rgb fill) {
  Image img;
  img.width = width;
  img.height = height;
  // Widening to size_t before multiplying keeps the texel count from overflowing int.
  img.pixels.assign(size_t(width) * height, fill);
  return img;
}

Plane make_plane(int width, int height, float fill) {
  Plane p;
  p.width = width;
  p.height = height;
  p.values.assign(size_t(width) * height, fill);
  return p;
}

static int wrap_index(int i, int n) {
  return ((i % n) + n) % n;
}
static int clamp_index(int i, int n) {
  return std::clamp(i, 0, n - 1);
}

template <typename T, typename Grid>
static T sample_grid(const Grid& g, const std::vector<T>& v, float x, float y, bool wrap) {
  // The half-texel shift puts centres on integers: x = 2.5 gives x0 = 2, tx = 0 and returns texel
  // 2 unchanged. At x = 0.2, x0 is -1 and tx 0.7, so wrapping blends 30% of the last column with
  // 70% of the first, while clamping reads column 0 twice.
  float fx = x - 0.5f, fy = y - 0.5f;
  int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  auto index = [&](int i, int n) { return wrap ? wrap_index(i, n) : clamp_index(i, n); };
  int xa = index(x0, g.width), xb = index(x0 + 1, g.width);
  int ya = index(y0, g.height), yb = index(y0 + 1, g.height);
  const T& a = v[size_t(ya) * g.width + xa];
  const T& b = v[size_t(ya) * g.width + xb];
  const T& c = v[size_t(yb) * g.width + xa];
  const T& d = v[size_t(yb) * g.width + xb];
  return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

Rgb sample(const Image& img, float x, float y, bool wrap) {
  return sample_grid(img, img.pixels, x, y, wrap);
}
float sample(const Plane& p, float x, float y, bool wrap) {
  return sample_grid(p, p.values, x, y, wrap);
}

// Area-weighted reduction along one axis: output texel i covers source [i*r, (i+1)*r).
template <typename T>
static void reduce_line(const T* src, int n_src, int stride_src, T* dst, int n_dst,
                        int stride_dst) {
  // Reducing 5 texels to 2 gives r = 2.5: output 0 weighs sources 0, 1, 2 by 1, 1, 0.5 and output
  // 1 weighs sources 2, 3, 4 by 0.5, 1, 1. Dividing by r makes the weights sum to one.
  double r = double(n_src) / n_dst;
  for (int i = 0; i < n_dst; ++i) {
    double a = i * r, b = (i + 1) * r;
    // Multiplying by zero yields a zero of type T for both floats and colours.
    T sum = src[0] * 0.0f;
    // The j < n_src test guards the last interval, whose end b may round to slightly above n_src.
    for (int j = int(a); j < n_src && j < b; ++j) {
      double w = std::min<double>(j + 1, b) - std::max<double>(j, a);
      sum = sum + src[size_t(j) * stride_src] * float(w);
    }
    dst[size_t(i) * stride_dst] = sum * float(1 / r);
  }
}

template <typename T, typename Grid>
static void resample_grid(Grid& dst, std::vector<T>& dv, const Grid& src,
                          const std::vector<T>& sv) {
  // Bilinear sampling is used only if neither axis shrinks. When one shrinks and the other grows,
  // both go through the area average, which repeats source texels along the growing axis.
  if (dst.width >= src.width && dst.height >= src.height) {
    for (int y = 0; y < dst.height; ++y)
      for (int x = 0; x < dst.width; ++x)
        dv[size_t(y) * dst.width + x] = sample_grid(src, sv, (x + 0.5f) * src.width / dst.width,
                                                    (y + 0.5f) * src.height / dst.height, false);
    return;
  }
  // Reduce rows first (src.height x dst.width), then columns.
  std::vector<T> tmp(size_t(src.height) * dst.width);
  for (int y = 0; y < src.height; ++y)
    reduce_line(&sv[size_t(y) * src.width], src.width, 1, &tmp[size_t(y) * dst.width], dst.width,
                1);
  // A column is a line whose neighbours lie dst.width apart, in tmp as well as in the output.
  for (int x = 0; x < dst.width; ++x)
    reduce_line(&tmp[x], src.height, dst.width, &dv[x], dst.height, dst.width);
}

void resample(Image& dst, const Image& src) {
  resample_grid(dst, dst.pixels, src, src.pixels);
}
void resample(Plane& dst, const Plane& src) {
  resample_grid(dst, dst.values, src, src.values);
}

// One running-sum box pass of half-width r along a line of n values spaced `stride` apart.
template <typename T>
static void box_line(T* line, int n, int stride, int r, bool wrap, std::vector<T>& scratch) {
  // The line is overwritten while the window still needs old values behind it, so reads come from
  // this copy. Sharing the buffer between calls saves an allocation per line.
  scratch.resize(n);
  for (int i = 0; i < n; ++i) scratch[i] = line[size_t(i) * stride];
  auto at = [&](int i) -> const T& { return scratch[wrap ? wrap_index(i, n) : clamp_index(i, n)]; };
  T sum = scratch[0] * 0.0f;
  for (int i = -r; i <= r; ++i) sum = sum + at(i);
  float inv = 1.0f / (2 * r + 1);
  for (int i = 0; i < n; ++i) {
    line[size_t(i) * stride] = sum * inv;
    // Sliding from i to i + 1 brings in i + r + 1 and drops i - r, so the cost per texel does not
    // depend on r.
    sum = sum + at(i + r + 1) - at(i - r);
  }
}

template <typename T>
static void blur_grid(std::vector<T>& v, int w, int h, float sigma, bool wrap) {
  if (sigma <= 0) return;
  // Three box passes of width 2r+1 approximate a Gaussian of variance 3 * ((2r+1)^2 - 1) / 12.
  int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  std::vector<T> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) box_line(&v[size_t(y) * w], w, 1, r, wrap, scratch);
    for (int x = 0; x < w; ++x) box_line(&v[x], h, w, r, wrap, scratch);
  }
}

void blur(Image& img, float sigma, bool wrap) {
  blur_grid(img.pixels, img.width, img.height, sigma, wrap);
}
void blur(Plane& p, float sigma, bool wrap) {
  blur_grid(p.values, p.width, p.height, sigma, wrap);
}

void add(Image& dst, const Image& src, float gain) {
  for (size_t i = 0; i < dst.pixels.size(); ++i) dst.pixels[i] += src.pixels[i] * gain;
}

void add_glow(Image& dst, const Image& src, float sigma, float gain, bool wrap) {
  // Blurring a copy leaves src untouched and lets dst and src be the same image.
  Image halo = src;
  blur(halo, sigma, wrap);
  add(dst, halo, gain);
}

void scale(Image& img, Rgb k) {
  for (Rgb& p : img.pixels) p = p * k;
}

static float soft_clip_value(float x, float knee) {
  if (x <= knee) return x;
  float room = 1 - knee;
  // The curve leaves the knee with slope 1, so no crease shows. With knee 0.8 an input of 1
  // becomes 0.8 + 0.2 * 0.632, about 0.93.
  return knee + room * (1 - std::exp(-(x - knee) / room));
}

// Channels are compressed separately, so a very bright saturated colour drifts toward white.
void soft_clip(Image& img, float knee) {
  for (Rgb& p : img.pixels)
    p = {soft_clip_value(p.r, knee), soft_clip_value(p.g, knee), soft_clip_value(p.b, knee)};
}

void darken_border(Image& img, int texels, int ramp) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // d is 0 on the outermost texels. With texels = 2 and ramp = 3, d = 0 and 1 turn black, d =
      // 2, 3, 4 are scaled by 1/4, 2/4, 3/4, and d = 5 is unchanged.
      int d = std::min({x, y, img.width - 1 - x, img.height - 1 - y});
      if (d < texels)
        img.at(x, y) = {0, 0, 0};
      else if (d < texels + ramp)
        img.at(x, y) = img.at(x, y) * (float(d - texels + 1) / (ramp + 1));
    }
}

void black_rows(Image& img, int y0, int y1) {
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = {0, 0, 0};
}

// The rectangle must be non-empty and lie inside the image: it is not clipped, and its area is the
// divisor.
Rgb mean_colour(const Image& img, int x0, int y0, int x1, int y1) {
  Rgb sum{0, 0, 0};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += img.at(x, y);
  return sum * (1.0f / float((x1 - x0) * (y1 - y0)));
}
