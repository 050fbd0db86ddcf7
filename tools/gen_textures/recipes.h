// One recipe per texture. Each paints `out` (arriving square, sized and black) completely.
#pragma once

#include "image.h"

// Environment maps (recipes_env.cpp).
void make_redenvi(Image& out);
void make_red2envi(Image& out);
void make_red3envi(Image& out);
void make_red4envi(Image& out);
void make_red5envi(Image& out);
void make_red6envi(Image& out);
void make_blueenvi(Image& out);
void make_watenvi(Image& out);
void make_crysenvi(Image& out);

// Interference, smoke, noise and tiling patterns (recipes_patterns.cpp).
void make_interfer(Image& out);
void make_interfr2(Image& out);
void make_inf3envi(Image& out);
void make_smoketex(Image& out);
void make_noise3(Image& out);
void make_kounos(Image& out);
void make_kukka_3d(Image& out);
void make_crossh2(Image& out);

// Lettering: captions, greetings, title bands, glyph grid, 3D lettering (recipes_text.cpp).
void make_alkutxt(Image& out);
void make_alkutxt2(Image& out);
void make_greetmap(Image& out);
void make_kpadcv(Image& out);
void make_fa2wab(Image& out);
void make_text1(Image& out);
void make_3dstylee(Image& out);

// Full-screen pictures and the emblem (recipes_pictures.cpp).
void make_lumavihr(Image& out);
void make_sidedude(Image& out);
void make_aeaeni(Image& out);
void make_loppu(Image& out);

// The words painted into the atlases, for the tools that name what they measure.
const char* caption_word(int line);  // line 0..31 of the caption atlases, "" for an unused cell
const char* greeting_word(int k);    // greeting 0..10
// The text of the title band of "kpadcv.jpg" (fa2wab false) or "fa2wab.jpg" whose top is t_top.
const char* title_band_text(bool fa2wab, float t_top);
