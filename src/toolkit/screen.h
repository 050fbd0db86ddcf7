// The window and the glow corner, in pixels: every full-window viewport, read-back and kept
// frame is screen_width x screen_height, and every glow source is drawn into, and captured
// from, the lower-left glow_corner x glow_corner pixels.
#pragma once

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;
inline constexpr int glow_corner = 128;
