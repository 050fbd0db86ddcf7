#include "toolkit/overlays.h"

void draw_grain(float, float) {}
void draw_flash(float, float, float) {}
void draw_text_tile(float, int, float) {}
void draw_style_tile(float, float) {}
void draw_text_line(float, int, float, float) {}
void draw_strip_echo(float, float, float, float, float, GLuint) {}
