// Culled points for a glow source: draws the points that a mesh's glow pass puts on its
// vertices, leaving out every point that cannot change a pixel that is kept.
//
// Contract. draw_points_culled(mesh, view, brightness, context) draws exactly the pixels that
//   glBegin(GL_POINTS); for each vertex i: glColor4f(b, b, b, 1); glVertex3f(p); glEnd();
// draws, where p is vertex i of `mesh` at its display lists' scale (0.02 x the stored position,
// rounded to float) and b = brightness(p, context), and leaves the same current colour (the
// last vertex's). Every pixel of the lower-left glow_corner x glow_corner corner ends as that
// sequence leaves it; pixels outside the corner are not kept. It sends a subsequence of those
// points, in the same order, flushed in parts.
//
// What the caller must have set, and what the culling rests on:
// - the viewport is the glow corner, the current matrices are those the points are drawn
//   with, and `view` names the projection's near and far clipping planes (eye distances);
// - smooth points of size 4, blending GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, no depth test,
//   no texturing: a point sets the pixels within 2 pixels of it to its colour and changes no
//   other pixel (measured on llvmpipe; see point_cull.cpp);
// - the mesh itself was drawn into the corner just before with the same matrices (and the cull
//   state now current), over a black corner: its triangles are the only pixels that may not be
//   black when the points start;
// - only the corner is kept afterwards (the caller captures it and clears the buffer);
// - the mesh's arrays stay as they are for the life of the program (the compiled-in meshes do):
//   the points' places are worked out once per positions array.
// Whether those premises hold on the running driver is the caller's gate to check; the call
// checks only its own limit.
//
// Limit. At most point_cull_capacity vertices: a mesh with more (or none) is not drawn at all
// and the call returns false, so that the caller sends every point itself. The scene that uses
// the culling has a test that its mesh fits.
#pragma once

#include "assets/mesh_data.h"

inline constexpr int point_cull_capacity = 32768;

struct PointView {
  double near_plane, far_plane;  // eye distances of the projection's clipping planes
};

// The grey of the point at `position` (display-list scale), 0..1.
using PointBrightness = float (*)(const float position[3], const void* context);

// True when the points were drawn; false, having drawn nothing, past the capacity.
bool draw_points_culled(const MeshData& mesh, const PointView& view, PointBrightness brightness,
                        const void* context);
