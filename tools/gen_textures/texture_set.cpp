#include "texture_set.h"

#include "recipes.h"

// Quality 92 for the pictures; 95 at full chroma for the two atlases magnified texel by texel.
static constexpr TextureRecipe kTextures[] = {
    {"redenvi.jpg", 256, 92, false, make_redenvi},
    {"red2envi.jpg", 256, 92, false, make_red2envi},
    {"red3envi.jpg", 256, 92, false, make_red3envi},
    {"red4envi.jpg", 256, 92, false, make_red4envi},
    {"red5envi.jpg", 256, 92, false, make_red5envi},
    {"red6envi.jpg", 256, 92, false, make_red6envi},
    {"interfer.jpg", 256, 92, false, make_interfer},
    {"interfr2.jpg", 256, 92, false, make_interfr2},
    {"blueenvi.jpg", 256, 92, false, make_blueenvi},
    {"watenvi.jpg", 256, 92, false, make_watenvi},
    {"inf3envi.jpg", 256, 92, false, make_inf3envi},
    {"smoketex.jpg", 256, 92, false, make_smoketex},
    {"alkutxt.jpg", 512, 92, false, make_alkutxt},
    {"alkutxt2.jpg", 512, 92, false, make_alkutxt2},
    {"greetmap.jpg", 512, 92, false, make_greetmap},
    {"noise3.jpg", 256, 92, false, make_noise3},
    {"kpadcv.jpg", 512, 92, false, make_kpadcv},
    {"fa2wab.jpg", 512, 92, false, make_fa2wab},
    {"crysenvi.jpg", 256, 92, false, make_crysenvi},
    {"text1.jpg", 256, 95, true, make_text1},
    {"lumavihr.jpg", 256, 92, false, make_lumavihr},
    {"sidedude.jpg", 512, 92, false, make_sidedude},
    {"crossh2.jpg", 256, 92, false, make_crossh2},
    {"kounos.jpg", 512, 92, false, make_kounos},
    {"kukka_3d.jpg", 512, 92, false, make_kukka_3d},
    {"3dstylee.jpg", 256, 95, true, make_3dstylee},
    {"loppu.jpg", 512, 92, false, make_loppu},
    {"aeaeni.jpg", 512, 92, false, make_aeaeni},
};

std::span<const TextureRecipe> texture_recipes() {
  return kTextures;
}
