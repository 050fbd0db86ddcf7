// A headless OpenGL context for tests and tools: a pbuffer through EGL's surfaceless platform
// (Mesa's llvmpipe here), with the compatibility profile the fixed-function code needs.
#pragma once

#include "toolkit/screen.h"

// Creates the context and makes it current; false (with a message on stderr) when EGL cannot.
bool offscreen_open(int width = screen_width, int height = screen_height);
void offscreen_close();
// Reads the colour buffer as packed RGB, bottom row first (width * height * 3 bytes).
void offscreen_read_rgb(unsigned char* rgb);
int offscreen_width();
int offscreen_height();
