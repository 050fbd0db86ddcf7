// Hiding one texture's layer in the late scenes, and the picture measures their tests share.
#pragma once
#include <GL/gl.h>

#include <string>

#include "support/scene_fixture.h"

// While alive, the texture global `slot` names a 1x1 black texture instead, so whatever the
// scene draws with it comes out black (and added layers vanish).
class BlackTexture : public SwappedTexture {
 public:
  explicit BlackTexture(GLuint& slot) : SwappedTexture(slot, 0) {}
};

// Pixel rectangle x0 <= x < x1, y0 <= y < y1 in OpenGL's bottom-up rows.
struct Region {
  int x0, y0, x1, y1;
};
inline constexpr Region whole_frame = {0, 0, 640, 480};

// The pixels under the screen rectangle left..right, top..bottom of the top-down unit square.
Region screen_region(double left, double top, double right, double bottom);

// Mean of |a - b| over every channel of the region.
double mean_abs_difference(const Frame& a, const Frame& b, Region r = whole_frame);

// Mean over the region of the brightest channel of each pixel (0..255).
double mean_brightest(const Frame& f, Region r = whole_frame);

// Pixels of the region whose brightest channel is above threshold.
long lit_pixels(const Frame& f, int threshold, Region r = whole_frame);
