// The demo clock and the fixed running order of the scenes.
#pragma once
#include <sys/time.h>

using SceneFunction = void (*)(float scene_time);

struct SceneCall {
  SceneFunction scene;
  float scene_time;
};

// The scenes that draw at demo_time, in drawing order, with their scene_time: returns how many
// (0 at exactly 54.5 or above, 2 in the overlap from 32 to 34, else 1).
int timeline_lookup(float demo_time, SceneCall calls[2]);

// demo_time in patterns (16 beats at 139 BPM) from origin to now.
float demo_time_between(const timeval& origin, const timeval& now);

// Takes the clock's origin from the wall clock.
void start_clock();

// Reads the clock and draws one frame into the back buffer; returns its demo_time. Ends the
// process with status 0 once demo_time is above 54.5.
float render_frame();

// Draws the frame for demo_time exactly as render_frame does once it has read the clock.
// Returns false, having drawn nothing, when the timeline is over (demo_time above 54.5); the
// attribute push of that frame is then left in place, as the process is about to end.
bool draw_frame(float demo_time);

// "GL_INVALID_ENUM" ... "GL_OUT_OF_MEMORY", or "UNKNOWN" for any other code.
const char* gl_error_name(unsigned int code);
