// The file textures: one row per JPEG file in the data directory, in the program's load order,
// with the wrap mode it is loaded with. The one list of them: the loader reads it
// (assets/textures.h gives each row its texture name and the scenes' tex_ names), the texture
// generator paints one recipe per row (tools/gen_textures/texture_set.cpp, which fails to
// compile when a row has no recipe or a recipe no row), the build reads its output files from
// the rows below (tools/gen_textures/CMakeLists.txt), and the contact sheets and every test
// walk it. A new texture is a new row here and its recipe; nothing else lists the files.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

enum class TextureWrap { repeat, clamp };

struct TextureFile {
  const char* file;  // exact file name in the data directory, "<stem>.jpg"
  TextureWrap wrap;  // for both s and t
};

inline constexpr auto texture_files = std::to_array<TextureFile>({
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
});

// The row of `file` in texture_files. Evaluated while compiling: a file that has no row does
// not compile.
consteval std::size_t texture_row(std::string_view file) {
  for (std::size_t i = 0; i < texture_files.size(); ++i)
    if (file == texture_files[i].file) return i;
  throw "no row of texture_files names this file";
}

// The file's name without its ".jpg" (redenvi for the file redenvi.jpg, whose texture the scenes
// call tex_redenvi).
constexpr std::string_view texture_stem(const TextureFile& row) {
  const std::string_view file = row.file;
  return file.substr(0, file.size() - 4);
}

namespace texture_files_checks {
constexpr bool well_formed() {
  for (std::size_t i = 0; i < texture_files.size(); ++i) {
    const std::string_view file = texture_files[i].file;
    if (file.size() < 5 || !file.ends_with(".jpg")) return false;
    for (std::size_t k = 0; k < i; ++k)
      if (file == texture_files[k].file) return false;
  }
  return true;
}
static_assert(well_formed(), "every texture file is a distinct \"<stem>.jpg\"");
}  // namespace texture_files_checks
