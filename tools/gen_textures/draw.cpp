/*
 * Each shape is painted by visiting the texels of a bounding box and combining a colour with a
 * falloff or mask value there. The box walker gives its callback two positions: the unwrapped one,
 * used to measure distances or look up the mask, and the wrapped or clipped one, used to address
 * the image. That split lets a shape crossing a tile edge continue on the far side with its
 * geometry intact. Polylines and polygons both build on the point-to-segment distance, and lines
 * and polylines share one brightness profile.
 */
#include "draw.h"

#include <cmath>

// C++ remainders keep the sign of the dividend, hence the second step: for i = -1, n = 8 the first
// % gives -1, adding 8 gives 7.
static int wrap_index(int i, int n) {
  return ((i % n) + n) % n;
}

static float segment_distance(Point p, Point a, Point b) {
  float vx = b.x - a.x, vy = b.y - a.y;
  float wx = p.x - a.x, wy = p.y - a.y;
  float len2 = vx * vx + vy * vy;
  // Clamping t keeps the nearest point on the segment, which gives round ends. A zero-length
  // segment takes t = 0 and becomes the distance to a, avoiding a division by zero.
  float t = len2 > 0 ? clamp01((wx * vx + wy * vy) / len2) : 0;
  return std::hypot(wx - t * vx, wy - t * vy);
}

// Calls fn(x, y, tx, ty) for every texel of the box [x0, x1) x [y0, y1) (box coordinates),
// with (tx, ty) the texel actually addressed: wrapped, or skipped when outside and not wrapping.
template <typename Fn>
static void for_box(int w, int h, int x0, int y0, int x1, int y1, bool wrap, Fn fn) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      int tx = x, ty = y;
      if (wrap) {
        tx = wrap_index(x, w);
        ty = wrap_index(y, h);
      } else if (x < 0 || y < 0 || x >= w || y >= h) {
        continue;
      }
      fn(x, y, tx, ty);
    }
}

// Core plus halo of a line at distance d (pixels), per LineStyle.
static float line_profile(float d, const LineStyle& style) {
  // The edge fades over one pixel centred on half_width: with half_width 2 the core is 1 at d =
  // 1.5, 0.5 at d = 2 and 0 at d = 2.5.
  float core = clamp01(style.half_width + 0.5f - d);
  float glow = 0;
  if (style.glow_radius > 0) {
    float g = std::max(0.0f, d - style.half_width) / style.glow_radius;
    glow = style.glow_gain * std::exp(-g * g);
  }
  return std::max(core, glow);
}

void add_line(Image& img, Point a, Point b, Rgb colour, const LineStyle& style, bool wrap) {
  // Three glow radii out the halo is down to exp(-9), about 0.0001 of its gain, so cutting it
  // there leaves no visible edge.
  float reach = style.half_width + 1 + 3 * style.glow_radius;
  for_box(img.width, img.height, int(std::floor(std::min(a.x, b.x) - reach)),
          int(std::floor(std::min(a.y, b.y) - reach)), int(std::ceil(std::max(a.x, b.x) + reach)),
          int(std::ceil(std::max(a.y, b.y) + reach)), wrap, [&](int x, int y, int tx, int ty) {
            float d = segment_distance({x + 0.5f, y + 0.5f}, a, b);
            if (d < reach) img.at(tx, ty) += colour * line_profile(d, style);
          });
}

void add_polyline(Image& img, const std::vector<Point>& pts, bool closed, Rgb colour,
                  const LineStyle& style, bool wrap) {
  // Each texel takes its distance to the nearest segment, so joints do not double up. The
  // distances are gathered segment by segment over each segment's own box.
  if (pts.size() < 2) return;
  float reach = style.half_width + 1 + 3 * style.glow_radius;
  // The 1e9 fill marks texels that no segment box touches; they fail the d < reach test below and
  // stay unpainted.
  Plane nearest = make_plane(img.width, img.height, 1e9f);
  size_t n = closed ? pts.size() : pts.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    // The modulo matters only when closed, where the last segment runs from the final point back
    // to the first.
    Point a = pts[i], b = pts[(i + 1) % pts.size()];
    for_box(img.width, img.height, int(std::floor(std::min(a.x, b.x) - reach)),
            int(std::floor(std::min(a.y, b.y) - reach)), int(std::ceil(std::max(a.x, b.x) + reach)),
            int(std::ceil(std::max(a.y, b.y) + reach)), wrap, [&](int x, int y, int tx, int ty) {
              float d = segment_distance({x + 0.5f, y + 0.5f}, a, b);
              // With wrap, different box positions can land on one texel; taking the minimum keeps
              // the closest copy rather than adding them.
              float& best = nearest.at(tx, ty);
              best = std::min(best, d);
            });
  }
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      float d = nearest.at(x, y);
      if (d < reach) img.at(x, y) += colour * line_profile(d, style);
    }
}

void add_spot(Image& img, Point c, float radius, Rgb colour, bool wrap) {
  // Same exp(-9) cutoff as for lines. The radius must be above zero because distances are divided
  // by it.
  float reach = 3 * radius + 1;
  for_box(img.width, img.height, int(std::floor(c.x - reach)), int(std::floor(c.y - reach)),
          int(std::ceil(c.x + reach)), int(std::ceil(c.y + reach)), wrap,
          [&](int x, int y, int tx, int ty) {
            float d = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) / radius;
            img.at(tx, ty) += colour * std::exp(-d * d);
          });
}

Plane polygon_distance(int width, int height, const std::vector<Point>& polygon) {
  Plane out = make_plane(width, height);
  size_t n = polygon.size();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Point p{x + 0.5f, y + 0.5f};
      float d = 1e9f;
      bool inside = false;
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        Point a = polygon[i], b = polygon[j];
        d = std::min(d, segment_distance(p, a, b));
        // Even-odd test: each edge crossed by a ray toward +x flips the state. Comparing with > on
        // both ends counts a shared vertex once, and it also rules out horizontal edges, so b.y -
        // a.y is never zero here.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
          inside = !inside;
      }
      out.at(x, y) = inside ? -d : d;
    }
  return out;
}

void stamp(Image& img, const Plane& mask, int x, int y, Rgb colour, bool wrap) {
  // Subtracting (x, y) from the unwrapped box position gives the mask texel, which stays in range
  // even where the target wraps.
  for_box(
      img.width, img.height, x, y, x + mask.width, y + mask.height, wrap,
      [&](int bx, int by, int tx, int ty) { img.at(tx, ty) += colour * mask.at(bx - x, by - y); });
}

void paint(Image& img, const Plane& mask, int x, int y, Rgb colour, bool wrap) {
  for_box(img.width, img.height, x, y, x + mask.width, y + mask.height, wrap,
          [&](int bx, int by, int tx, int ty) {
            img.at(tx, ty) = mix(img.at(tx, ty), colour, mask.at(bx - x, by - y));
          });
}
