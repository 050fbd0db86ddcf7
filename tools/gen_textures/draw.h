// Shapes painted additively onto images and masks: glowing lines and spots, filled polygons
// with a distance field, and masks stamped as colour. Coordinates are in pixels, (0, 0) the
// top-left corner of the top-left texel. `wrap` paints across the edges of a tiling image.
#pragma once

#include <vector>

#include "image.h"

struct Point {
  float x, y;
};

// Adds colour * (core + glow) along the segment a-b: a solid core of half-width `half_width`
// with anti-aliased edges, plus a halo exp(-(d / glow_radius)^2) * glow_gain beyond it.
struct LineStyle {
  float half_width;
  float glow_radius;
  float glow_gain;
};
void add_line(Image& img, Point a, Point b, Rgb colour, const LineStyle& style, bool wrap);
// The same along a polyline (open unless `closed`).
void add_polyline(Image& img, const std::vector<Point>& pts, bool closed, Rgb colour,
                  const LineStyle& style, bool wrap);

// Adds colour * exp(-(d / radius)^2) around centre c (a round soft spot).
void add_spot(Image& img, Point c, float radius, Rgb colour, bool wrap);

// Signed distance (pixels, negative inside) from each texel centre to a closed polygon.
Plane polygon_distance(int width, int height, const std::vector<Point>& polygon);

// img += colour * mask, with mask's top-left texel at (x, y).
void stamp(Image& img, const Plane& mask, int x, int y, Rgb colour, bool wrap);
// img = mix(img, colour, mask): paints the mask over what is there.
void paint(Image& img, const Plane& mask, int x, int y, Rgb colour, bool wrap);
