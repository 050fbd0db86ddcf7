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
constexpr RowScene none = {nullptr, nullptr, 0.0f};
constexpr TimelineRow timeline[] = {
    {0.0f, 8.0f, "smoke_sphere", {scene_smoke_sphere, &smoke_sphere_lasting, 0.0f}, none},
    {8.0f, 10.0f, "cube_shell", {scene_cube_shell, &cube_shell_lasting, 8.0f}, none},
    {10.0f, 11.5f, "frame_tunnel", {scene_frame_tunnel, &frame_tunnel_lasting, 10.0f}, none},
    {11.5f, 14.0f, "fog_lattice", {scene_fog_lattice, &fog_lattice_lasting, 12.0f}, none},
    {14.0f, 16.0f, "spiked_mesh", {scene_spiked_mesh, &spiked_mesh_lasting, 14.0f}, none},
    {16.0f,
     18.0f,
     "icosahedron_mirror",
     {scene_icosahedron_mirror, &icosahedron_mirror_lasting, 16.0f},
     none},
    {18.0f,
     20.0f,
     "depth_warp_approach",
     {scene_depth_warp_approach, &depth_warp_approach_lasting, 18.0f},
     none},
    {20.0f, 22.0f, "exploding_mesh", {scene_exploding_mesh, &exploding_mesh_lasting, 20.0f}, none},
    {22.0f, 32.0f, "greetings", {scene_greetings, &greetings_lasting, 22.0f}, none},
    {32.0f,
     34.0f,
     "greetings+glow_tumble",
     {scene_greetings, &greetings_lasting, 22.0f},
     {scene_glow_tumble, &glow_tumble_lasting, 32.0f}},
    {34.0f, 36.0f, "glow_tumble", {scene_glow_tumble, &glow_tumble_lasting, 32.0f}, none},
    {36.0f,
     38.0f,
     "wobble_backdrop",
     {scene_wobble_backdrop, &wobble_backdrop_lasting, 36.0f},
     none},
    {38.0f, 40.0f, "tube", {scene_tube, &tube_lasting, 38.0f}, none},
    {40.0f, 42.0f, "frame_corridor", {scene_frame_corridor, &frame_corridor_lasting, 40.0f}, none},
    {42.0f, 43.5f, "needle_swarm", {scene_needle_swarm, &needle_swarm_lasting, 42.0f}, none},
    {43.5f, 48.0f, "jelly_blob", {scene_jelly_blob, &jelly_blob_lasting, 44.0f}, none},
    {48.0f, 50.0f, "cube_swarm", {scene_cube_swarm, &cube_swarm_lasting, 48.0f}, none},
    {50.0f, 52.0f, "zoom_glow", {scene_zoom_glow, &zoom_glow_lasting, 50.0f}, none},
    {52.0f, 54.5f, "wave_glow", {scene_wave_glow, &wave_glow_lasting, 52.0f}, none},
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
      calls[0] = {row.first.draw, demo_time - row.first.offset, row.first.lasting};
      if (row.second.draw == nullptr) return 1;
      calls[1] = {row.second.draw, demo_time - row.second.offset, row.second.lasting};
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
