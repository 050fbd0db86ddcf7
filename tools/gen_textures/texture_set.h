// The demo's textures as the generator paints them: for each row of texture_files (the one
// list of the files, src/assets/texture_files.h), its size, JPEG settings, how the scenes show
// it and the recipe that paints it.
#pragma once

#include <span>

#include "image.h"

// How the scenes lay a texture onto the picture (what the generated files are checked for).
enum class TextureUse {
  environment,  // a sphere map or a pattern on geometry
  added,        // added onto the picture: a bright subject on black
  picture,      // a full-screen picture, opaque, screened or multiplied
};

struct TextureRecipe {
  const char* file;  // exact file name in the data directory (its row's file)
  int size;          // square side in texels (a power of two)
  int quality;       // JPEG quality
  bool full_chroma;  // 4:4:4 (texels magnified with nearest filtering)
  bool tileable;     // shown scaled, scrolled or wrapped: painted without a wrap seam
  TextureUse use;
  int glyph_cell;            // pitch in texels of a glyph grid, 0 for none
  void (*make)(Image& out);  // paints `out`, which arrives sized size x size and black
};

// In the program's load order, one per row of texture_files.
std::span<const TextureRecipe> texture_recipes();
