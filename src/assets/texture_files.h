// The 28 texture files in the program's load order, each with the wrap mode it is loaded
// with. The one list of them: the loader reads it, the texture generator paints and writes
// it, the build derives its output files from it, and the contact sheets read it.
#pragma once
#include <array>

enum class TextureWrap { repeat, clamp };

struct TextureFile {
  const char* name;  // exact file name in the data directory
  TextureWrap wrap;  // for both s and t
};

inline constexpr std::array<TextureFile, 28> texture_files = {{
    {"redenvi.jpg", TextureWrap::repeat},  {"red2envi.jpg", TextureWrap::repeat},
    {"red3envi.jpg", TextureWrap::repeat}, {"red4envi.jpg", TextureWrap::repeat},
    {"red5envi.jpg", TextureWrap::repeat}, {"red6envi.jpg", TextureWrap::repeat},
    {"interfer.jpg", TextureWrap::repeat}, {"interfr2.jpg", TextureWrap::repeat},
    {"blueenvi.jpg", TextureWrap::repeat}, {"watenvi.jpg", TextureWrap::repeat},
    {"inf3envi.jpg", TextureWrap::repeat}, {"smoketex.jpg", TextureWrap::repeat},
    {"alkutxt.jpg", TextureWrap::repeat},  {"alkutxt2.jpg", TextureWrap::repeat},
    {"greetmap.jpg", TextureWrap::clamp},  {"noise3.jpg", TextureWrap::repeat},
    {"kpadcv.jpg", TextureWrap::repeat},   {"fa2wab.jpg", TextureWrap::repeat},
    {"crysenvi.jpg", TextureWrap::repeat}, {"text1.jpg", TextureWrap::repeat},
    {"lumavihr.jpg", TextureWrap::clamp},  {"sidedude.jpg", TextureWrap::clamp},
    {"crossh2.jpg", TextureWrap::repeat},  {"kounos.jpg", TextureWrap::repeat},
    {"kukka_3d.jpg", TextureWrap::repeat}, {"3dstylee.jpg", TextureWrap::repeat},
    {"loppu.jpg", TextureWrap::repeat},    {"aeaeni.jpg", TextureWrap::clamp},
}};
