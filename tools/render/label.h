// Small white-on-black text labels for the contact sheet (FreeType, DejaVu Sans Mono).
#pragma once

// Draws `text` into a top-down RGB image of `width` x `height` pixels with its baseline-left at
// (x, y) and glyphs `pixel_size` high, over a dark box. Does nothing if the font is missing.
void draw_label(unsigned char* rgb, int width, int height, int x, int y, int pixel_size,
                const char* text);
