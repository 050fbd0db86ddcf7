// The texture set: 28 textures decoded from JPEG files, plus three filled by the program.
#pragma once
#include <GL/gl.h>

// One texture name per file, written once by load_textures.
extern GLuint tex_redenvi, tex_red2envi, tex_red3envi, tex_red4envi, tex_red5envi, tex_red6envi;
extern GLuint tex_interfer, tex_interfr2, tex_blueenvi, tex_watenvi, tex_inf3envi, tex_smoketex;
extern GLuint tex_alkutxt, tex_alkutxt2, tex_greetmap, tex_noise3, tex_kpadcv, tex_fa2wab;
extern GLuint tex_crysenvi, tex_text1, tex_lumavihr, tex_sidedude, tex_crossh2, tex_kounos;
extern GLuint tex_kukka_3d, tex_3dstylee, tex_loppu, tex_aeaeni;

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
// Starts decoding the 28 files on worker threads (once; nothing is printed or uploaded yet), so
// that the decoding overlaps the meshes and tables. Needs the GL context for its size limit.
void start_texture_decoding();
// Creates the whole texture set in load order (starting the decoding if it has not been
// started); leaves plasma_texture bound.
void load_textures();
