// Culling for the points of a glow source: the same pixels as every point sent, with only the
// points that can change a pixel that is kept. The contract and its limits are in
// toolkit/point_cull.h.
//
// How. Of the glow source only the corner is kept (it is captured, then the whole buffer is
// cleared). A point whose position lies outside the view volume (beyond the near plane, or
// outside the corner's viewport) is not drawn at all. On llvmpipe a smooth point of size 4 sets
// exactly the pixels whose centres lie within 2 pixels of its position, snapped to 1/256 pixel,
// to its own colour (alpha 1 there: src * 1 + dst * 0, whatever was there), and changes no other
// pixel: measured at every position of that grid within a pixel, black over white and grey over
// random pictures. The positions worked out here are within 0.0001 pixel of the driver's, so
// within 1/512 + 0.0001 of the snapped ones; the pixels a point may change (its reach) and those
// it surely sets (its core) keep a margin of 0.008 pixel beyond that, some thousand times what
// another CPU's rounding (fused or separate multiply-adds) could move a position. Going back from
// the last point, a point whose whole reach is set by the cores of points surely drawn after it
// is not drawn. Then, going forward, a bit per corner pixel says whether it may not be black,
// starting from where the mesh drawn before may have drawn (worked out here, generously: every
// triangle the driver may not cull, cut at a plane a little nearer than the near plane, widened
// by a pixel). A lit point sets the bits of its reach; a black point that reaches no set bit
// changes nothing and is not drawn, and one that is drawn clears the bits of its core. The
// points that are left go in the same order, flushed in parts so that the rasterisers start on
// them while the rest are sent.
#include "toolkit/point_cull.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "toolkit/screen.h"

namespace {

constexpr double list_scale = 0.02;  // the display lists' scale: where a vertex's point is drawn
constexpr int corner_side = glow_corner;
constexpr double point_reach = 2.01;   // pixels: 2 measured, 1/512 snapping and a margin
constexpr double point_core = 1.99;    // pixels: 2 measured, less snapping and the margin
constexpr double view_margin = 0.01;   // pixels: a point this near the viewport's edge may or may
                                       // not be drawn
constexpr double triangle_margin = 1;  // pixels added around each triangle of the mesh
constexpr int points_per_flush = 2048;

// The projection's clipping planes of the call under way (eye distances), and where the mesh's
// triangles are cut: a little nearer than the near plane.
double near_plane = 0.1, far_plane = 100;
double cut_plane = 0.095;

// A point's reach and core as 5x5 patterns around the pixel (ix, iy) its position falls in: bit
// dx + 2 of row dy + 2 is the pixel (ix + dx, iy + dy). One pair per cell of 1/32 by 1/32 of the
// positions within a pixel, right for every position in the cell: the reach holds a pixel whose
// centre lies within point_reach of some position of the cell, the core one whose centre lies
// within point_core of all of them.
constexpr int sub_steps = 32;
struct Footprint {
  std::array<std::uint8_t, 5> reach, core;
};

constexpr double magnitude(double v) {
  return v < 0 ? -v : v;
}

constexpr std::array<Footprint, sub_steps * sub_steps> make_footprints() {
  std::array<Footprint, sub_steps * sub_steps> table{};
  for (int qy = 0; qy < sub_steps; ++qy)
    for (int qx = 0; qx < sub_steps; ++qx)
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          // The pixel centre's offset from the positions of the cell, in x and in y.
          const double x_lo = dx + 0.5 - (qx + 1.0) / sub_steps,
                       x_hi = dx + 0.5 - qx * 1.0 / sub_steps;
          const double y_lo = dy + 0.5 - (qy + 1.0) / sub_steps,
                       y_hi = dy + 0.5 - qy * 1.0 / sub_steps;
          const double near_x =
              x_lo <= 0 && x_hi >= 0 ? 0 : std::min(magnitude(x_lo), magnitude(x_hi));
          const double near_y =
              y_lo <= 0 && y_hi >= 0 ? 0 : std::min(magnitude(y_lo), magnitude(y_hi));
          const double far_x = std::max(magnitude(x_lo), magnitude(x_hi));
          const double far_y = std::max(magnitude(y_lo), magnitude(y_hi));
          Footprint& footprint = table[qy * sub_steps + qx];
          const auto bit = static_cast<std::uint8_t>(1 << (dx + 2));
          if (near_x * near_x + near_y * near_y <= point_reach * point_reach)
            footprint.reach[dy + 2] |= bit;
          if (far_x * far_x + far_y * far_y <= point_core * point_core)
            footprint.core[dy + 2] |= bit;
        }
  return table;
}
constexpr std::array<Footprint, sub_steps* sub_steps> footprints = make_footprints();

// floor of window coordinates near the corner (-256 < v < 256), without a library call.
int floor_near(double v) {
  return static_cast<int>(v + 256) - 256;
}

// Working state of one point pass: the mesh's vertices in array order, each with its point's
// place (worked out once: the mesh's arrays are compiled in), and, rewritten every frame, its
// clip coordinates (z is not needed: the clipping planes are at w = near_plane and
// w = far_plane) and its window position in the corner (0..128, meaningful where w > 0).
struct MeshVertices {
  const float* placed_from = nullptr;  // the positions px, py and pz were worked out from
  std::array<float, point_cull_capacity> px, py, pz, clip_x, clip_y, clip_w, x, y;
};
MeshVertices vertices;

// A point that may be drawn, in array order: its vertex, where its 5x5 patterns lie in a
// PixelMap (first row, byte and bit of the pattern's first column), its footprint, and whether
// it is surely drawn when it is sent (its position lies inside the view volume by a margin).
struct CornerPoint {
  int vertex;
  std::int16_t map_row, map_byte;
  std::uint8_t map_bit;
  const Footprint* footprint;
  bool sure;
};
std::array<CornerPoint, point_cull_capacity> corner_points;
std::array<bool, point_cull_capacity> point_needed;

// The corner's pixels as bits with a margin around them, so that any pattern of a listed point
// (its pixel from -1 to 128 in x and y) lies inside: pixel (x, y) is bit (x + 8) % 8 of byte
// (x + 8) / 8 of row y + 3. Margin bits stand for pixels that are not kept.
constexpr int map_row_bytes = 18, map_margin_rows = 3;
using PixelMap =
    std::array<std::array<std::uint8_t, map_row_bytes>, corner_side + 2 * map_margin_rows>;
PixelMap set_later;  // pixels the cores of later points surely drawn set (the margin all set)
PixelMap maybe_lit;  // pixels that may not be black (the margin clear, or set: that keeps more)

// The 16 bits of a map row from byte b on.
unsigned map_window(const std::array<std::uint8_t, map_row_bytes>& row, int b) {
  return row[b] | unsigned{row[b + 1]} << 8;
}

// Whether all the pixels of the point's reach are set in `pixels`.
bool reach_within(const CornerPoint& point, const PixelMap& pixels) {
  for (int r = 0; r < 5; ++r) {
    const unsigned reach = unsigned{point.footprint->reach[r]} << point.map_bit;
    if ((map_window(pixels[point.map_row + r], point.map_byte) & reach) != reach) return false;
  }
  return true;
}

// Whether any pixel of the point's reach is set in `pixels`.
bool reach_meets(const CornerPoint& point, const PixelMap& pixels) {
  for (int r = 0; r < 5; ++r) {
    const unsigned reach = unsigned{point.footprint->reach[r]} << point.map_bit;
    if ((map_window(pixels[point.map_row + r], point.map_byte) & reach) != 0) return true;
  }
  return false;
}

// Sets (or clears) the pixels of the point's reach (or core) in `pixels`.
void mark_pattern(const CornerPoint& point, const std::array<std::uint8_t, 5>& pattern,
                  PixelMap& pixels, bool on) {
  for (int r = 0; r < 5; ++r) {
    const unsigned bits = unsigned{pattern[r]} << point.map_bit;
    std::array<std::uint8_t, map_row_bytes>& row = pixels[point.map_row + r];
    const auto low = static_cast<std::uint8_t>(bits), high = static_cast<std::uint8_t>(bits >> 8);
    std::uint8_t& first = row[point.map_byte];
    std::uint8_t& second = row[point.map_byte + 1];
    first = on ? first | low : first & ~low;
    second = on ? second | high : second & ~high;
  }
}

// Clears the map's corner pixels and sets its margin to `margin`.
void clear_map(PixelMap& map, std::uint8_t margin) {
  for (auto& row : map) row.fill(margin);
  for (int y = 0; y < corner_side; ++y)
    std::fill_n(map[y + map_margin_rows].begin() + 1, corner_side / 8, std::uint8_t{0});
}

// Sets the corner pixels x0..x1 (0 <= x0 <= x1 <= 127) of corner row y in the map.
void set_span(PixelMap& map, int y, int x0, int x1) {
  std::array<std::uint8_t, map_row_bytes>& row = map[y + map_margin_rows];
  const int first = x0 + 8, last = x1 + 8;  // bits of the map row
  const int first_byte = first / 8, last_byte = last / 8;
  const auto from = static_cast<std::uint8_t>(0xff << (first % 8));
  const auto to = static_cast<std::uint8_t>(0xff >> (7 - last % 8));
  if (first_byte == last_byte) {
    row[first_byte] |= from & to;
    return;
  }
  row[first_byte] |= from;
  for (int b = first_byte + 1; b < last_byte; ++b) row[b] = 0xff;
  row[last_byte] |= to;
}

// Fills `vertices` for the current matrices.
void project_mesh(const MeshData& mesh) {
  GLdouble modelview[16], projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  float m[16];
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += projection[4 * k + row] * modelview[4 * col + k];
      m[4 * col + row] = static_cast<float>(sum);
    }
  const float half = corner_side / 2.0f;
  MeshVertices& v = vertices;
  if (v.placed_from != mesh.positions) {
    for (int i = 0; i < mesh.vertex_count; ++i) {
      v.px[i] = static_cast<float>(list_scale * mesh.positions[3 * i]);
      v.py[i] = static_cast<float>(list_scale * mesh.positions[3 * i + 1]);
      v.pz[i] = static_cast<float>(list_scale * mesh.positions[3 * i + 2]);
    }
    v.placed_from = mesh.positions;
  }
  for (int i = 0; i < mesh.vertex_count; ++i) {
    const float x = v.px[i], y = v.py[i], z = v.pz[i];
    v.clip_x[i] = m[0] * x + m[4] * y + m[8] * z + m[12];
    v.clip_y[i] = m[1] * x + m[5] * y + m[9] * z + m[13];
    v.clip_w[i] = m[3] * x + m[7] * y + m[11] * z + m[15];
    const float scale = half / v.clip_w[i];
    v.x[i] = v.clip_x[i] * scale + half;
    v.y[i] = v.clip_y[i] * scale + half;
  }
}

// Lists the points that may be drawn: those not plainly outside the view volume.
int list_corner_points(const MeshData& mesh) {
  const MeshVertices& v = vertices;
  const float inner_low = view_margin, inner_high = corner_side - view_margin;
  const float outer_low = -view_margin, outer_high = corner_side + view_margin;
  int count = 0;
  for (int i = 0; i < mesh.vertex_count; ++i) {
    const float w = v.clip_w[i], x = v.x[i], y = v.y[i];
    if (!(w >= 0.999 * near_plane && w <= 1.001 * far_plane)) continue;
    if (!(x >= outer_low && x <= outer_high && y >= outer_low && y <= outer_high)) continue;
    const int ix = floor_near(x), iy = floor_near(y);
    const int qx = std::min(sub_steps - 1, static_cast<int>((x - ix) * sub_steps));
    const int qy = std::min(sub_steps - 1, static_cast<int>((y - iy) * sub_steps));
    const bool sure = w >= 1.001 * near_plane && w <= 0.999 * far_plane && x >= inner_low &&
                      x <= inner_high && y >= inner_low && y <= inner_high;
    const int first_bit = ix - 2 + 8;  // of the pattern's first column: 5 to 134
    corner_points[count++] = {i,
                              static_cast<std::int16_t>(iy - 2 + map_margin_rows),
                              static_cast<std::int16_t>(first_bit / 8),
                              static_cast<std::uint8_t>(first_bit % 8),
                              &footprints[qy * sub_steps + qx],
                              sure};
  }
  return count;
}

// A triangle of the mesh cut at cut_plane, in window coordinates (either winding, at most four
// corners), with its bounds and twice its signed area (y up).
struct Polygon {
  double x[4], y[4];
  int n = 0;
  double low_x, high_x, low_y, high_y, twice_area;
};

void measure_polygon(Polygon& p) {
  p.low_x = p.high_x = p.x[0];
  p.low_y = p.high_y = p.y[0];
  p.twice_area = 0;
  for (int i = 0; i < p.n; ++i) {
    const int j = (i + 1) % p.n;
    p.twice_area += p.x[i] * p.y[j] - p.x[j] * p.y[i];
    p.low_x = std::min(p.low_x, p.x[i]);
    p.high_x = std::max(p.high_x, p.x[i]);
    p.low_y = std::min(p.low_y, p.y[i]);
    p.high_y = std::max(p.high_y, p.y[i]);
  }
}

// Marks in maybe_lit the pixels whose centres lie within triangle_margin of the polygon.
void mark_polygon(const Polygon& p) {
  const int row0 = static_cast<int>(std::max(0.0, std::floor(p.low_y - triangle_margin - 0.5)));
  const int row1 =
      static_cast<int>(std::min(corner_side - 1.0, std::floor(p.high_y + triangle_margin - 0.5)));
  if (row0 > row1) return;
  // Edge i keeps the centres (cx, cy) with a_i + c_i cy >= b_i cx: its inward distance, times
  // the edge's length, at least -triangle_margin times the length.
  const double inward = p.twice_area >= 0 ? 1 : -1;
  double a[4], b[4], c[4];
  int edges = 0;
  for (int i = 0; i < p.n; ++i) {
    const int j = (i + 1) % p.n;
    const double ex = p.x[j] - p.x[i], ey = p.y[j] - p.y[i];
    const double length = std::sqrt(ex * ex + ey * ey);
    if (length == 0) continue;
    a[edges] = inward * (ey * p.x[i] - ex * p.y[i]) + triangle_margin * length;
    b[edges] = inward * ey;
    c[edges++] = inward * ex;
  }
  for (int row = row0; row <= row1; ++row) {
    const double cy = row + 0.5;
    double left = 0.5, right = corner_side - 0.5;  // the corner's pixel centres
    for (int e = 0; e < edges; ++e) {
      const double limit = a[e] + c[e] * cy;
      if (b[e] > 0)
        right = std::min(right, limit / b[e]);
      else if (b[e] < 0)
        left = std::max(left, limit / b[e]);
      else if (limit < 0)
        right = -1;
    }
    if (!(left <= right)) continue;
    const int x0 = -floor_near(-(left - 0.5)), x1 = floor_near(right - 0.5);
    if (x0 <= x1) set_span(maybe_lit, row, x0, x1);
  }
}

// Whether the driver culls a triangle just as its area here says: none of its corners lies
// near or beyond the near plane and its window coordinates stay near the corner (so the driver
// cuts it nowhere), ...
bool cull_is_plain(float w0, float w1, float w2, double low_x, double high_x, double low_y,
                   double high_y) {
  const double near_enough = 1.01 * near_plane, far_side = 512;
  return w0 >= near_enough && w1 >= near_enough && w2 >= near_enough && low_x > -far_side &&
         low_y > -far_side && high_x < corner_side + far_side && high_y < corner_side + far_side;
}
// ... and its area (twice square pixels) is beyond what the driver's snapping to 1/256 pixel
// and its rounding can change, 4 e (width + height) for an error e of up to 1/128 pixel per
// coordinate, doubled.
double cull_margin(double width, double height) {
  return 0.1 + (width + height) / 16;
}

// Sets maybe_lit to every pixel the glow source's mesh may have drawn: the triangles that are
// not culled (a triangle too thin to tell is kept), cut at cut_plane.
void mark_mesh(const MeshData& mesh) {
  clear_map(maybe_lit, 0);
  GLint cull_mode = GL_BACK, front_face = GL_CCW;
  glGetIntegerv(GL_CULL_FACE_MODE, &cull_mode);
  glGetIntegerv(GL_FRONT_FACE, &front_face);
  const bool culls = glIsEnabled(GL_CULL_FACE);
  if (culls && cull_mode == GL_FRONT_AND_BACK) return;
  // The sign of the window area (y up) of a culled triangle.
  const double culled_sign = (cull_mode == GL_BACK) == (front_face == GL_CCW) ? -1 : 1;
  const MeshVertices& v = vertices;
  const double half = corner_side / 2.0;
  for (int k = 0; k + 2 < mesh.index_count; k += 3) {
    // The triangle cut to its part at or beyond cut_plane (up to four corners).
    Polygon p;
    for (int e = 0; e < 3; ++e) {
      const std::uint32_t a = mesh.indices[k + e], b = mesh.indices[k + (e + 1) % 3];
      const bool a_in = v.clip_w[a] >= cut_plane, b_in = v.clip_w[b] >= cut_plane;
      if (a_in) {
        p.x[p.n] = v.x[a];
        p.y[p.n++] = v.y[a];
      }
      if (a_in != b_in) {
        const double s = (cut_plane - v.clip_w[a]) / (double(v.clip_w[b]) - v.clip_w[a]);
        p.x[p.n] =
            (v.clip_x[a] + s * (double(v.clip_x[b]) - v.clip_x[a])) * (half / cut_plane) + half;
        p.y[p.n++] =
            (v.clip_y[a] + s * (double(v.clip_y[b]) - v.clip_y[a])) * (half / cut_plane) + half;
      }
    }
    if (p.n < 3) continue;
    measure_polygon(p);
    const double reach = triangle_margin + 0.5;
    if (p.high_x < -reach || p.low_x > corner_side + reach || p.high_y < -reach ||
        p.low_y > corner_side + reach)
      continue;
    if (culls &&
        cull_is_plain(v.clip_w[mesh.indices[k]], v.clip_w[mesh.indices[k + 1]],
                      v.clip_w[mesh.indices[k + 2]], p.low_x, p.high_x, p.low_y, p.high_y) &&
        p.twice_area * culled_sign > cull_margin(p.high_x - p.low_x, p.high_y - p.low_y))
      continue;
    mark_polygon(p);
  }
}

}  // namespace

bool draw_points_culled(const MeshData& mesh, const PointView& view, PointBrightness brightness,
                        const void* context) {
  if (mesh.vertex_count == 0 || mesh.vertex_count > point_cull_capacity) return false;
  near_plane = view.near_plane;
  far_plane = view.far_plane;
  cut_plane = 0.95 * near_plane;
  glFlush();  // the rasterisers draw the mesh while its coverage is worked out here
  project_mesh(mesh);
  const int count = list_corner_points(mesh);
  // Back from the last point: one whose reach the cores of later points all set is not drawn.
  clear_map(set_later, 0xff);
  for (int i = count - 1; i >= 0; --i) {
    const CornerPoint& point = corner_points[i];
    point_needed[i] = !reach_within(point, set_later);
    if (point_needed[i] && point.sure) mark_pattern(point, point.footprint->core, set_later, true);
  }
  // Forward: a black point that reaches only black pixels is not drawn either.
  mark_mesh(mesh);
  const MeshVertices& v = vertices;
  int sent = 0;
  glBegin(GL_POINTS);
  for (int i = 0; i < count; ++i) {
    if (!point_needed[i]) continue;
    const CornerPoint& point = corner_points[i];
    const float p[3] = {v.px[point.vertex], v.py[point.vertex], v.pz[point.vertex]};
    const float lit = brightness(p, context);
    if (lit > 0) {
      mark_pattern(point, point.footprint->reach, maybe_lit, true);
    } else {
      if (!reach_meets(point, maybe_lit)) continue;
      if (point.sure) mark_pattern(point, point.footprint->core, maybe_lit, false);
    }
    glColor4f(lit, lit, lit, 1);
    glVertex3f(p[0], p[1], p[2]);
    if (++sent % points_per_flush == 0) {
      glEnd();
      glFlush();
      glBegin(GL_POINTS);
    }
  }
  glEnd();
  // The current colour the whole batch leaves: its last point's.
  const int l = mesh.vertex_count - 1;
  const float last[3] = {v.px[l], v.py[l], v.pz[l]};
  const float last_lit = brightness(last, context);
  glColor4f(last_lit, last_lit, last_lit, 1);
  return true;
}
