// The texture set: one texture per row of texture_files, plus three filled by the program.
#pragma once
#include <GL/gl.h>

#include "assets/texture_files.h"

// The texture name of each row of texture_files, written once by load_textures.
extern GLuint texture_names[texture_files.size()];

// The scenes' names for them, each the row of its own file (a file without a row does not
// compile). A file no scene draws by name needs none.
inline constexpr GLuint& tex_redenvi = texture_names[texture_row("redenvi.jpg")];
inline constexpr GLuint& tex_red2envi = texture_names[texture_row("red2envi.jpg")];
inline constexpr GLuint& tex_red3envi = texture_names[texture_row("red3envi.jpg")];
inline constexpr GLuint& tex_red4envi = texture_names[texture_row("red4envi.jpg")];
inline constexpr GLuint& tex_red5envi = texture_names[texture_row("red5envi.jpg")];
inline constexpr GLuint& tex_red6envi = texture_names[texture_row("red6envi.jpg")];
inline constexpr GLuint& tex_interfer = texture_names[texture_row("interfer.jpg")];
inline constexpr GLuint& tex_interfr2 = texture_names[texture_row("interfr2.jpg")];
inline constexpr GLuint& tex_blueenvi = texture_names[texture_row("blueenvi.jpg")];
inline constexpr GLuint& tex_watenvi = texture_names[texture_row("watenvi.jpg")];
inline constexpr GLuint& tex_inf3envi = texture_names[texture_row("inf3envi.jpg")];
inline constexpr GLuint& tex_smoketex = texture_names[texture_row("smoketex.jpg")];
inline constexpr GLuint& tex_alkutxt = texture_names[texture_row("alkutxt.jpg")];
inline constexpr GLuint& tex_alkutxt2 = texture_names[texture_row("alkutxt2.jpg")];
inline constexpr GLuint& tex_greetmap = texture_names[texture_row("greetmap.jpg")];
inline constexpr GLuint& tex_noise3 = texture_names[texture_row("noise3.jpg")];
inline constexpr GLuint& tex_kpadcv = texture_names[texture_row("kpadcv.jpg")];
inline constexpr GLuint& tex_fa2wab = texture_names[texture_row("fa2wab.jpg")];
inline constexpr GLuint& tex_crysenvi = texture_names[texture_row("crysenvi.jpg")];
inline constexpr GLuint& tex_text1 = texture_names[texture_row("text1.jpg")];
inline constexpr GLuint& tex_lumavihr = texture_names[texture_row("lumavihr.jpg")];
inline constexpr GLuint& tex_sidedude = texture_names[texture_row("sidedude.jpg")];
inline constexpr GLuint& tex_crossh2 = texture_names[texture_row("crossh2.jpg")];
inline constexpr GLuint& tex_kounos = texture_names[texture_row("kounos.jpg")];
inline constexpr GLuint& tex_kukka_3d = texture_names[texture_row("kukka_3d.jpg")];
inline constexpr GLuint& tex_3dstylee = texture_names[texture_row("3dstylee.jpg")];
inline constexpr GLuint& tex_loppu = texture_names[texture_row("loppu.jpg")];
inline constexpr GLuint& tex_aeaeni = texture_names[texture_row("aeaeni.jpg")];

// 128x128, refilled by draw_grain.
extern GLuint noise_texture;
// 256x256, refilled by the plasma overlay of the smoke-sphere scene and overwritten by the
// icosahedron-mirror scene's screen copy.
extern GLuint plasma_texture;
// The default texture object: framebuffer captures and the 128x128 glow atlas.
inline constexpr GLuint capture_texture = 0;

// Binds name, sets wrap, linear filters and modulate, and uploads one RGBA level.
void upload_texture(GLuint name, const unsigned char* pixels, int width, int height, GLenum format,
                    GLint wrap);
// Decodes a JPEG into a malloc'd RGB buffer (caller frees), top scanline first, rows padded to
// a multiple of 4 bytes. Returns null (outputs untouched) when the file cannot be opened or the
// image cannot be used; prints "can't open %s\n" for a file that does not open.
unsigned char* read_jpeg_rgb(const char* path, int* width_out, int* height_out);
// Generates a texture name and uploads the decoded file into it (no image when it fails).
GLuint load_texture(const char* path, GLint wrap);
// Starts decoding the files of texture_files on worker threads (once; nothing is printed or
// uploaded yet), so that the decoding overlaps the meshes and tables. Needs the GL context for its
// size limit.
void start_texture_decoding();
// Creates the whole texture set in load order (starting the decoding if it has not been
// started); leaves plasma_texture bound.
void load_textures();
