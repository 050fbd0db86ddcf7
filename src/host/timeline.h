// The demo clock and the fixed running order of the scenes.
#pragma once
#include <sys/time.h>

#include <span>

#include "scenes/lasting.h"

using SceneFunction = void (*)(float scene_time);

// Patterns per second of music: one pattern is 16 beats at 139 beats a minute (960/139 s).
constexpr double patterns_per_second = 139.0 / 960.0;

// The timeline is over once demo_time is above this (about 376.4 s).
constexpr float timeline_end = 54.5f;

// A scene as a row calls it: its function, its record of what it leaves for later frames
// (scenes/lasting.h) and the offset subtracted from demo_time to give its scene_time.
struct RowScene {
  SceneFunction draw;
  const SceneLasting* lasting;
  float offset;
};

// One row of the timeline: the scenes drawn while demo_time is in [lower, upper), each with
// scene_time = demo_time - its offset. The first row's lower bound is 0 for tools; the program
// also draws it for negative times. Only the overlap row has a second scene.
struct TimelineRow {
  float lower;
  float upper;
  const char* name;  // the scene file's name, "greetings+glow_tumble" for the overlap
  RowScene first;
  RowScene second;  // draw is null in every row but the overlap
};

// The rows in timeline order, for the dispatcher and for tools that walk the timeline.
std::span<const TimelineRow> timeline_rows();

struct SceneCall {
  SceneFunction scene;
  float scene_time;
  const SceneLasting* lasting;  // the scene's record
};

// The scenes that draw at demo_time, in drawing order, with their scene_time: returns how many
// (0 at exactly 54.5 or above, 2 in the overlap from 32 to 34, else 1).
int timeline_lookup(float demo_time, SceneCall calls[2]);

// demo_time in patterns (16 beats at 139 BPM) from origin to now.
float demo_time_between(const timeval& origin, const timeval& now);

// Takes the clock's origin from the monotonic clock: now, or the moment given (a reading of the
// same clock, in the past or the future).
void start_clock();
void start_clock_at(const timespec& origin);

// Reads the clock and draws one frame into the back buffer; returns its demo_time. Ends the
// process with status 0 once demo_time is above 54.5.
float render_frame();

// Draws the frame for demo_time exactly as render_frame does once it has read the clock.
// Returns false, having drawn nothing, when the timeline is over (demo_time above 54.5); the
// attribute push of that frame is then left in place, as the process is about to end.
bool draw_frame(float demo_time);

// "GL_INVALID_ENUM" ... "GL_OUT_OF_MEMORY", or "UNKNOWN" for any other code.
const char* gl_error_name(unsigned int code);
