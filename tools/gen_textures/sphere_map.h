// Environment maps in the sphere-map layout that GL_SPHERE_MAP samples: the inscribed disc
// holds every reflection direction, its centre what faces the viewer, its rim what lies
// behind. Texture t grows with eye-space up and the file's first row is t = 0, so the BOTTOM
// half of the file is what upward-facing surfaces reflect (the sky belongs at the bottom).
#pragma once

#include <functional>

#include "image.h"

// Reflection direction (eye space: x right, y up, z toward the viewer, unit length) that
// GL_SPHERE_MAP maps to texture coordinates (s, t), s and t in 0..1 with t = 0 the file's top
// row. Points outside the disc return the direction of the nearest point just inside the rim.
Vec3 sphere_map_direction(float s, float t);

// The texture coordinates GL_SPHERE_MAP gives direction r (unit, not exactly (0, 0, -1)).
void sphere_map_coords(Vec3 r, float* s, float* t);

using EnvironmentFn = std::function<Rgb(Vec3 direction)>;

// Fills img (already sized) with env seen through the sphere map, averaging 2 x 2 sub-samples
// per texel, and rim_samples x rim_samples near the rim, where directions are compressed.
void render_sphere_map(Image& img, const EnvironmentFn& env, int rim_samples);

// Weight of the disc at texel (x, y) of a size x size map: 1 inside radius `inner` (fraction of
// the disc radius), falling smoothly to 0 at `outer`.
float disc_weight(int x, int y, int size, float inner, float outer);
