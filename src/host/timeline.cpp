// Time since the music started, in patterns, and the scene table it indexes.
#include "host/timeline.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scenes/scenes.h"
#include "toolkit/gl_state.h"

namespace {

// Two rows do not subtract their own lower bound (fog lattice from -0.5, jelly blob from -0.5),
// and from 32 to 34 the greetings go on under the start of the glow tumble.
constexpr TimelineRow timeline[] = {
    {0.0f, 8.0f, "smoke_sphere", scene_smoke_sphere, 0.0f, nullptr, 0.0f},
    {8.0f, 10.0f, "cube_shell", scene_cube_shell, 8.0f, nullptr, 0.0f},
    {10.0f, 11.5f, "frame_tunnel", scene_frame_tunnel, 10.0f, nullptr, 0.0f},
    {11.5f, 14.0f, "fog_lattice", scene_fog_lattice, 12.0f, nullptr, 0.0f},
    {14.0f, 16.0f, "spiked_mesh", scene_spiked_mesh, 14.0f, nullptr, 0.0f},
    {16.0f, 18.0f, "icosahedron_mirror", scene_icosahedron_mirror, 16.0f, nullptr, 0.0f},
    {18.0f, 20.0f, "depth_warp_approach", scene_depth_warp_approach, 18.0f, nullptr, 0.0f},
    {20.0f, 22.0f, "exploding_mesh", scene_exploding_mesh, 20.0f, nullptr, 0.0f},
    {22.0f, 32.0f, "greetings", scene_greetings, 22.0f, nullptr, 0.0f},
    {32.0f, 34.0f, "greetings+glow_tumble", scene_greetings, 22.0f, scene_glow_tumble, 32.0f},
    {34.0f, 36.0f, "glow_tumble", scene_glow_tumble, 32.0f, nullptr, 0.0f},
    {36.0f, 38.0f, "wobble_backdrop", scene_wobble_backdrop, 36.0f, nullptr, 0.0f},
    {38.0f, 40.0f, "tube", scene_tube, 38.0f, nullptr, 0.0f},
    {40.0f, 42.0f, "frame_corridor", scene_frame_corridor, 40.0f, nullptr, 0.0f},
    {42.0f, 43.5f, "needle_swarm", scene_needle_swarm, 42.0f, nullptr, 0.0f},
    {43.5f, 48.0f, "jelly_blob", scene_jelly_blob, 44.0f, nullptr, 0.0f},
    {48.0f, 50.0f, "cube_swarm", scene_cube_swarm, 48.0f, nullptr, 0.0f},
    {50.0f, 52.0f, "zoom_glow", scene_zoom_glow, 50.0f, nullptr, 0.0f},
    {52.0f, 54.5f, "wave_glow", scene_wave_glow, 52.0f, nullptr, 0.0f},
};

timeval clock_origin;  // written once by start_clock

timeval as_timeval(const timespec& at) {
  timeval t;
  t.tv_sec = at.tv_sec;
  t.tv_usec = static_cast<suseconds_t>(at.tv_nsec / 1000);
  return t;
}

// The monotonic clock in seconds and microseconds: it never steps when the system clock is set,
// so the picture keeps pace with the music whatever happens to the wall clock.
timeval clock_now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return as_timeval(now);
}

}  // namespace

std::span<const TimelineRow> timeline_rows() {
  return timeline;
}

int timeline_lookup(float demo_time, SceneCall calls[2]) {
  for (const TimelineRow& row : timeline) {
    if (demo_time < row.upper) {
      calls[0] = {row.first, demo_time - row.first_offset};
      if (row.second == nullptr) return 1;
      calls[1] = {row.second, demo_time - row.second_offset};
      return 2;
    }
  }
  return 0;
}

float demo_time_between(const timeval& origin, const timeval& now) {
  // Whole seconds in 64 bits so that a far clock jump cannot overflow.
  const std::int64_t whole_ms = (static_cast<std::int64_t>(now.tv_sec) - origin.tv_sec) * 1000;
  const std::int32_t micros = static_cast<std::int32_t>(now.tv_usec - origin.tv_usec);
  const double elapsed_ms = static_cast<double>(whole_ms) + micros * static_cast<double>(0.001f);
  // Milliseconds to patterns: x 0.001 x 139 / 960, rounded to single precision once.
  return static_cast<float>(elapsed_ms * static_cast<double>(0.001f) * static_cast<double>(139.0f) *
                            0.0010416666666666667);
}

void start_clock() {
  clock_origin = clock_now();
}

void start_clock_at(const timespec& origin) {
  clock_origin = as_timeval(origin);
}

const char* gl_error_name(unsigned int code) {
  switch (code) {
    case GL_INVALID_ENUM:
      return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
      return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
      return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
      return "GL_OUT_OF_MEMORY";
    default:
      return "UNKNOWN";
  }
}

bool draw_frame(float demo_time) {
  glPushAttrib(all_attrib_bits);
  glColor3f(1, 1, 1);
  if (demo_time > timeline_end) return false;

  SceneCall calls[2];
  const int count = timeline_lookup(demo_time, calls);
  for (int i = 0; i < count; ++i) calls[i].scene(calls[i].scene_time);

  // One error flag per frame; any others wait for the following frames.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) printf("\n%s\n", gl_error_name(error));
  glPopAttrib();
  return true;
}

float render_frame() {
  const float demo_time = demo_time_between(clock_origin, clock_now());
  if (!draw_frame(demo_time)) {
    SDL_Quit();
    exit(0);
  }
  return demo_time;
}
