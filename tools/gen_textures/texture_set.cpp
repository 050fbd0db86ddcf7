/*
 * Keeps a hand-written table of recipes and, at compile time, rearranges it into the order of
 * texture_files, which callers receive as a read-only span. Two static assertions first establish
 * that table and rows match one to one, because the rearranging step itself reports neither a
 * missing nor a doubled recipe. Adding, removing or renaming a texture therefore means changing
 * both lists together, or the build stops.
 */
#include "texture_set.h"

#include <string_view>

#include "assets/texture_files.h"
#include "recipes.h"

namespace {

// One recipe per texture file, named by its file. Quality 92 for the pictures; 95 at full chroma
// for the two atlases magnified texel by texel.
constexpr TextureRecipe kRecipes[] = {
    {"redenvi.jpg", 256, 92, false, true, TextureUse::environment, 0, make_redenvi},
    {"red2envi.jpg", 256, 92, false, true, TextureUse::environment, 0, make_red2envi},
    {"red3envi.jpg", 256, 92, false, false, TextureUse::environment, 0, make_red3envi},
    {"red4envi.jpg", 256, 92, false, true, TextureUse::environment, 0, make_red4envi},
    {"red5envi.jpg", 256, 92, false, false, TextureUse::environment, 0, make_red5envi},
    {"red6envi.jpg", 256, 92, false, false, TextureUse::environment, 0, make_red6envi},
    {"interfer.jpg", 256, 92, false, true, TextureUse::environment, 0, make_interfer},
    {"interfr2.jpg", 256, 92, false, false, TextureUse::environment, 0, make_interfr2},
    {"blueenvi.jpg", 256, 92, false, true, TextureUse::environment, 0, make_blueenvi},
    {"watenvi.jpg", 256, 92, false, false, TextureUse::environment, 0, make_watenvi},
    {"inf3envi.jpg", 256, 92, false, true, TextureUse::environment, 0, make_inf3envi},
    {"smoketex.jpg", 256, 92, false, true, TextureUse::environment, 0, make_smoketex},
    {"alkutxt.jpg", 512, 92, false, false, TextureUse::added, 0, make_alkutxt},
    {"alkutxt2.jpg", 512, 92, false, false, TextureUse::added, 0, make_alkutxt2},
    {"greetmap.jpg", 512, 92, false, false, TextureUse::added, 0, make_greetmap},
    {"noise3.jpg", 256, 92, false, true, TextureUse::environment, 0, make_noise3},
    {"kpadcv.jpg", 512, 92, false, false, TextureUse::added, 0, make_kpadcv},
    {"fa2wab.jpg", 512, 92, false, false, TextureUse::added, 0, make_fa2wab},
    {"crysenvi.jpg", 256, 92, false, true, TextureUse::environment, 0, make_crysenvi},
    {"text1.jpg", 256, 95, true, true, TextureUse::added, 8, make_text1},
    {"lumavihr.jpg", 256, 92, false, false, TextureUse::added, 0, make_lumavihr},
    {"sidedude.jpg", 512, 92, false, false, TextureUse::picture, 0, make_sidedude},
    {"crossh2.jpg", 256, 92, false, false, TextureUse::added, 0, make_crossh2},
    {"kounos.jpg", 512, 92, false, true, TextureUse::picture, 0, make_kounos},
    {"kukka_3d.jpg", 512, 92, false, true, TextureUse::added, 0, make_kukka_3d},
    {"3dstylee.jpg", 256, 95, true, true, TextureUse::picture, 0, make_3dstylee},
    {"loppu.jpg", 512, 92, false, false, TextureUse::added, 0, make_loppu},
    {"aeaeni.jpg", 512, 92, false, false, TextureUse::picture, 0, make_aeaeni},
};

// How many recipes paint `file`.
constexpr int recipes_for(const char* file) {
  int count = 0;
  // Each comparison adds 0 or 1. The string_view makes it compare characters; two bare const char*
  // would compare addresses.
  for (const TextureRecipe& recipe : kRecipes) count += std::string_view(recipe.file) == file;
  return count;
}

// Walks the rows, not the recipes: a count of 0 means a row nobody paints, 2 a doubled recipe. A
// recipe whose file is in no row goes unnoticed here.
constexpr bool one_recipe_per_file() {
  for (const TextureFile& row : texture_files)
    if (recipes_for(row.file) != 1) return false;
  return true;
}
static_assert(one_recipe_per_file(), "every row of texture_files has exactly one recipe here");
// Closes that gap by counting: with distinct rows each matched once, one stray recipe would make
// kRecipes longer by one.
static_assert(std::size(kRecipes) == texture_files.size(), "every recipe here paints a row");

// The recipes in the rows' (load) order.
constexpr std::array<TextureRecipe, texture_files.size()> kTextures = [] {
  // Entries start zeroed, so an unmatched row would keep a null file and a null make; the first
  // assertion rules that out.
  std::array<TextureRecipe, texture_files.size()> out{};
  // If row 0 names "kounos.jpg", that recipe lands in out[0] wherever it stands in kRecipes.
  for (size_t i = 0; i < out.size(); ++i)
    for (const TextureRecipe& recipe : kRecipes)
      if (std::string_view(recipe.file) == texture_files[i].file) out[i] = recipe;
  return out;
}();

}  // namespace

// Element i belongs to texture_files[i]. The span views a static array, so it stays valid for the
// whole run.
std::span<const TextureRecipe> texture_recipes() {
  return kTextures;
}
