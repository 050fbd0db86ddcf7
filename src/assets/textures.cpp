#include "assets/textures.h"

GLuint tex_redenvi, tex_red2envi, tex_red3envi, tex_red4envi, tex_red5envi, tex_red6envi;
GLuint tex_interfer, tex_interfr2, tex_blueenvi, tex_watenvi, tex_inf3envi, tex_smoketex;
GLuint tex_alkutxt, tex_alkutxt2, tex_greetmap, tex_noise3, tex_kpadcv, tex_fa2wab;
GLuint tex_crysenvi, tex_text1, tex_lumavihr, tex_sidedude, tex_crossh2, tex_kounos;
GLuint tex_kukka_3d, tex_3dstylee, tex_loppu, tex_aeaeni;
GLuint noise_texture;
GLuint plasma_texture;

void upload_texture(GLuint, const unsigned char*, int, int, GLenum, GLint) {}
unsigned char* read_jpeg_rgb(const char*, int*, int*) {
  return nullptr;
}
GLuint load_texture(const char*, GLint) {
  return 0;
}
void load_textures() {}
