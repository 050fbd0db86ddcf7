// What a scene leaves for later frames: the record each scene file exports beside the code that
// causes it, and its timeline row refers to. A frame is a function of its demo_time and of what
// earlier frames left: the rand() and lcg_next sequences, the previous picture, warp_grid, the
// images and the parameters of texture objects. Everything else is loaded or cleared by the
// frame itself or restored by the attribute pop around it (the matrices carry over too, but
// every frame loads those it draws with).
//
// A record lists, for stretches of scene time, each such effect of the scene. Whoever needs a
// frame without drawing the whole run before it (src/replay) reads the records and nothing
// else, and so do the host's keep of the previous picture and the tests. What a record states:
//   rand_values, lcg_values  every frame in `when` draws `values` rand() (or lcg_next) values,
//                            whatever came before and whatever OpenGL's queries answer;
//   rand_fill                the first frame of the whole run in `when` draws `values` rand()
//                            values into a table the scene keeps for good (later frames read
//                            the table, drawing nothing);
//   previous_picture         a frame in `when` draws over the picture the frame before left
//                            (at least one pixel of its picture depends on it). Outside every
//                            such stretch the scene, when it draws first in its frame, clears or
//                            covers the whole picture;
//   fading_picture           within previous_picture: each pixel of the frame is a
//                            non-decreasing function of the same pixel before it (a fade,
//                            additions that saturate, opaque overdraw), and the last `frames`
//                            frames of a chain ending in `when` are worth trying as all that
//                            shows of it (a hint, measured at 60 fps; the replay checks it);
//   warp_fill                a frame in `when` writes every point of warp_grid from its own
//                            time;
//   warp_easing              a frame in `when` moves warp_grid on from what the frame before
//                            left, by the depth its own drawing left in the width x height
//                            pixels at the window's origin (and by nothing else it draws);
//   texture_image            a frame in `when` writes the image of `texture`, and what it
//                            leaves there follows from its own time and what earlier frames
//                            left (the random sequences, texture parameters, the image it
//                            reads of another texture), not from the image it overwrites;
//   texture_parameters       a frame in `when` leaves filters or wraps of `texture` changed, to
//                            values of its own time (the attribute pop restores only those of
//                            the texture bound at the push).
// Frames outside a stretch have none of its effect. tests/scenes/lasting_effects_test.cpp
// checks each statement on frames of every row, and the replay test compares single frames
// with the whole run: a scene that changes what it leaves without saying so here fails them.
#pragma once
#include <limits>
#include <span>

// Scene times from <= t < to (from < t < to where from is excluded), t the scene's own
// scene_time widened to double, compared as the scenes compare it.
struct SceneTimes {
  double from;
  double to;
  bool from_excluded = false;
  constexpr bool holds(double t) const { return (from_excluded ? t > from : t >= from) && t < to; }
};

inline constexpr double scene_time_end = std::numeric_limits<double>::infinity();
inline constexpr SceneTimes every_frame = {-scene_time_end, scene_time_end};
constexpr SceneTimes times_from(double from) {
  return {from, scene_time_end};
}
constexpr SceneTimes times_after(double from) {
  return {from, scene_time_end, true};
}
constexpr SceneTimes times_below(double to) {
  return {-scene_time_end, to};
}

enum class Lasting : unsigned char {
  rand_values,
  lcg_values,
  rand_fill,
  previous_picture,
  fading_picture,
  warp_fill,
  warp_easing,
  texture_image,
  texture_parameters,
};

struct LastingEffect {
  Lasting what;
  SceneTimes when;
  int values = 0;                     // rand_values, lcg_values, rand_fill: values a frame draws
  const unsigned* texture = nullptr;  // texture_image, texture_parameters: the texture's name
  int frames = 0;                     // fading_picture: the last frames worth trying
  int width = 0, height = 0;          // warp_easing: the corner whose depth drives the grid
};

// A scene's record: every effect it leaves for later frames (empty for a scene that leaves
// none).
using SceneLasting = std::span<const LastingEffect>;
