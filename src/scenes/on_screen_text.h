// Where and when the words appear: the title bands and caption lines of the opening scene, the
// caption lines of the closing scene and the greeting windows. The scenes draw from these
// tables; the exposure report reads them to find each word on screen.
#pragma once
#include <GL/gl.h>

#include "assets/textures.h"

// Opening scene: how a title band moves (see draw_band in smoke_sphere.cpp).
enum class BandMotion { echo, arrive, still, leave };

// One title band: a draw_strip_echo of the band top..bottom of *texture while t lies strictly
// inside (from, to), or from <= t < to when from_inclusive. zoom_centre > 0 adds the zoom echo
// centred there just before the band.
struct TitleBand {
  double from;
  double to;
  bool from_inclusive;
  const GLuint* texture;
  float top;
  float bottom;
  BandMotion motion;
  double centre;
  double rate;
  double zoom_centre;
};

// In drawing order: rows 0 to 15 before the captions, 16 and 17 after them.
inline constexpr TitleBand title_bands[18] = {
    {0, 0.4, false, &tex_kpadcv, 0, 0.25, BandMotion::echo, 0.2, 5, 0},
    {0.4, 0.6, false, &tex_kpadcv, 0.25, 0.375, BandMotion::echo, 0.5, 10, 0},
    {0.6, 0.85, false, &tex_kpadcv, 0.375, 0.5, BandMotion::echo, 0.72, 13.3, 0},
    {0.85, 1, false, &tex_kpadcv, 0.5, 0.625, BandMotion::echo, 0.92, 13.3, 0},
    {1, 1.25, false, &tex_kpadcv, 0.625, 1, BandMotion::arrive, 1.25, 4, 0},
    {1.25, 1.4, false, &tex_kpadcv, 0.625, 1, BandMotion::still, 0, 0, 1.325},
    {1.4, 1.65, true, &tex_kpadcv, 0.625, 1, BandMotion::leave, 1.4, 4, 0},
    {1.7, 1.82, false, &tex_fa2wab, 0.5, 0.625, BandMotion::still, 0, 0, 0},
    {1.82, 2, false, &tex_fa2wab, 0.625, 0.75, BandMotion::still, 0, 0, 0},
    {2, 2.2, false, &tex_fa2wab, 0.75, 1, BandMotion::still, 0, 0, 0},
    {2.2, 2.4, true, &tex_fa2wab, 0.75, 1, BandMotion::leave, 2.2, 5, 0},
    {2.4, 2.6, false, &tex_fa2wab, 0, 0.125, BandMotion::echo, 2.5, 10, 0},
    {2.6, 3, false, &tex_fa2wab, 0.125, 0.25, BandMotion::echo, 2.8, 5, 0},
    {3, 3.25, false, &tex_fa2wab, 0.25, 0.5, BandMotion::arrive, 3.25, 4, 0},
    {3.25, 3.4, false, &tex_fa2wab, 0.25, 0.5, BandMotion::still, 0, 0, 3.325},
    {3.4, 3.65, true, &tex_fa2wab, 0.25, 0.5, BandMotion::leave, 3.4, 4, 0},
    {7.625, 7.83, false, &tex_fa2wab, 0.5, 0.625, BandMotion::still, 0, 0, 0},
    {7.83, 8, false, &tex_fa2wab, 0.625, 0.75, BandMotion::still, 0, 0, 0},
};

// Opening scene: caption line n (the row index) is drawn while start < g < end, g = t - 4,
// aged g - offset, at (x, y).
struct OpeningCaption {
  double start;
  double end;
  double offset;
  float x;
  float y;
};

inline constexpr OpeningCaption opening_captions[22] = {
    {0.5, 1, 0.5, 0.5, 0.5},      {0.55, 1, 0.5, 0.565, 0.5},    {0.65, 1, 0.65, 0.5, 0.6},
    {0.72, 1, 0.65, 0.6, 0.6},    {0.76, 1, 0.76, 0.7, 0.6},     {0.78, 1, 0.78, 0.8, 0.6},
    {1.25, 2, 1.25, 0.5, 0.5},    {1.3, 2, 1.25, 0.565, 0.5},    {1.45, 2, 1.5, 0.5, 0.6},
    {1.52, 2, 1.55, 0.63, 0.6},   {1.58, 2, 1.55, 0.755, 0.6},   {1.75, 2, 1.75, 0.5, 0.7},
    {1.78, 2, 1.78, 0.55, 0.7},   {1.8, 2, 1.78, 0.65, 0.7},     {1.88, 2, 1.88, 0.5, 0.8},
    {1.94, 2, 1.88, 0.63, 0.8},   {2.5, 3.25, 2.5, 0.5, 0.5},    {2.55, 3.25, 2.5, 0.62, 0.5},
    {2.75, 3.25, 2.65, 0.5, 0.6}, {2.8, 3.25, 2.65, 0.567, 0.6}, {2.95, 3.25, 2.76, 0.5, 0.7},
    {3, 3.25, 2.76, 0.6, 0.7},
};

// Closing scene: caption `line`, drawn while start <= t < 1 with age t - offset, at (x, y).
struct ClosingCaption {
  int line;
  double start;
  double offset;
  float x, y;
};

inline constexpr ClosingCaption closing_captions[8] = {
    {24, 0.25, 0.2, 0.75f, 0.2f}, {25, 0.35, 0.2, 0.73f, 0.3f},  {26, 0.45, 0.35, 0.71f, 0.4f},
    {27, 0.5, 0.35, 0.78f, 0.4f}, {28, 0.53, 0.46, 0.72f, 0.5f}, {29, 0.57, 0.48, 0.79f, 0.5f},
    {30, 0.75, 0.75, 0.7f, 0.6f}, {31, 0.8, 0.75, 0.81f, 0.6f},
};

// Greetings: the window of greeting k in scene time, start included, end excluded; it shows
// band k of the greeting atlas.
struct GreetingWindow {
  double start;
  double end;
};

inline constexpr GreetingWindow greeting_windows[11] = {
    {5.5, 5.9}, {5.9, 6.3}, {6.3, 6.6}, {6.6, 6.85}, {6.85, 7.05}, {7.05, 7.3},
    {7.3, 7.7}, {7.7, 7.9}, {7.9, 8.2}, {8.2, 8.5},  {8.5, 8.8},
};

inline constexpr int greeting_bands = 12;  // equal horizontal bands of "greetmap.jpg", 0 at t = 0
inline constexpr int greeting_layers = 20;
