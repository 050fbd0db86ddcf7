/*
 * Joins two parallel lists at compile time into the table the generator reads. File names come
 * from texture_files, while size, JPEG settings and paint function come from kPaints, matched
 * purely by index. Callers get a read-only view of the result.
 */
#include "texture_set.h"

#include "assets/texture_files.h"
#include "recipes.h"

namespace {

// The part of a TextureRecipe that is set here; the name is added by index.
struct Paint {
  int size, quality;
  bool full_chroma;
  void (*make)(Image& out);
};

// One entry per file of texture_files, in the same (load) order. Quality 92 for the pictures;
// 95 at full chroma for the two atlases magnified texel by texel.
constexpr Paint kPaints[] = {
    {256, 92, false, make_redenvi},  {256, 92, false, make_red2envi},
    {256, 92, false, make_red3envi}, {256, 92, false, make_red4envi},
    {256, 92, false, make_red5envi}, {256, 92, false, make_red6envi},
    {256, 92, false, make_interfer}, {256, 92, false, make_interfr2},
    {256, 92, false, make_blueenvi}, {256, 92, false, make_watenvi},
    {256, 92, false, make_inf3envi}, {256, 92, false, make_smoketex},
    {512, 92, false, make_alkutxt},  {512, 92, false, make_alkutxt2},
    {512, 92, false, make_greetmap}, {256, 92, false, make_noise3},
    {512, 92, false, make_kpadcv},   {512, 92, false, make_fa2wab},
    {256, 92, false, make_crysenvi}, {256, 95, true, make_text1},
    {256, 92, false, make_lumavihr}, {512, 92, false, make_sidedude},
    {256, 92, false, make_crossh2},  {512, 92, false, make_kounos},
    {512, 92, false, make_kukka_3d}, {256, 95, true, make_3dstylee},
    {512, 92, false, make_loppu},    {512, 92, false, make_aeaeni},
};
// Catches a missing or extra entry but not a swapped pair, which would compile and paint one file
// with another's recipe.
static_assert(std::size(kPaints) == texture_files.size(), "one recipe per texture file");

// Entry 12, for example, takes the name of texture_files[12] and the 512-texel make_alkutxt
// recipe.
constexpr std::array<TextureRecipe, texture_files.size()> kTextures = [] {
  std::array<TextureRecipe, texture_files.size()> out{};
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = {texture_files[i].name, kPaints[i].size, kPaints[i].quality, kPaints[i].full_chroma,
              kPaints[i].make};
  return out;
}();

}  // namespace

// The span points at static storage, so it stays valid for the whole run.
std::span<const TextureRecipe> texture_recipes() {
  return kTextures;
}
