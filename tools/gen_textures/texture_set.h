// The demo's 28 textures: file name, size, JPEG settings and the recipe that paints each one.
#pragma once

#include <span>

#include "image.h"

struct TextureRecipe {
  const char* name;          // exact file name in the data directory
  int size;                  // square side in texels (a power of two)
  int quality;               // JPEG quality
  bool full_chroma;          // 4:4:4 (texels magnified with nearest filtering)
  void (*make)(Image& out);  // paints `out`, which arrives sized size x size and black
};

// In the program's load order.
std::span<const TextureRecipe> texture_recipes();
