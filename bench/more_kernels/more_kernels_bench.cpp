// The texture warp grid's CPU side: the two formula fills (every frame of their scenes) and the
// depth warp's relaxation (eight smoothing passes over the 41 x 21 depth samples, the gain and
// the easing of the grid), timed with the grid's drawing calls switched to no-ops; and the
// whole depth warp as the driver draws it, for comparison. And the cost of the solid cube in
// immediate mode against the same cube from a display list.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "host/offscreen.h"
#include "replay/gl_table.h"
#include "toolkit/screen.h"
#include "toolkit/shapes.h"
#include "toolkit/warp.h"

namespace {

void BM_warp_stretch(benchmark::State& state) {
  float a = 0;
  for (auto _ : state) {
    warp_stretch(a, 1 - a);
    benchmark::DoNotOptimize(warp_grid);
    a += 0.001f;
  }
  state.SetItemsProcessed(state.iterations() * 21 * 41);
}
BENCHMARK(BM_warp_stretch)->Unit(benchmark::kMicrosecond);

void BM_warp_wobble(benchmark::State& state) {
  float p = 0;
  for (auto _ : state) {
    warp_wobble(p);
    benchmark::DoNotOptimize(warp_grid);
    p += 0.001f;
  }
  state.SetItemsProcessed(state.iterations() * 21 * 41);
}
BENCHMARK(BM_warp_wobble)->Unit(benchmark::kMicrosecond);

// A depth picture with something in it at the window's origin: a tilted quad at mid depth.
void draw_depth_picture() {
  glViewport(0, 0, 41, 21);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_QUADS);
  glVertex3f(-0.6f, -0.6f, -0.5f);
  glVertex3f(0.6f, -0.6f, 0.2f);
  glVertex3f(0.6f, 0.6f, 0.5f);
  glVertex3f(-0.6f, 0.6f, -0.2f);
  glEnd();
  glDisable(GL_DEPTH_TEST);
}

// Our own work in draw_warp_depth past its opening: the depth read-back (real), relaxation and
// easing, and the loops that would feed the 800 cells.
void BM_warp_depth_ours(benchmark::State& state) {
  if (!offscreen_open()) {
    state.SkipWithError("no headless context");
    return;
  }
  draw_depth_picture();
  glFinish();
  for (auto _ : state) {
    set_gl_drawing(false);
    draw_warp_depth(0.5f);
    set_gl_drawing(true);
    benchmark::DoNotOptimize(warp_grid);
  }
}
BENCHMARK(BM_warp_depth_ours)->Unit(benchmark::kMicrosecond);

// The same with the drawing real: 800 immediate-mode cells over the whole window, to glFinish.
void BM_warp_depth_drawn(benchmark::State& state) {
  if (!offscreen_open()) {
    state.SkipWithError("no headless context");
    return;
  }
  for (auto _ : state) {
    draw_depth_picture();
    draw_warp_depth(0.5f);
    glFinish();
  }
}
BENCHMARK(BM_warp_depth_drawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 552 unit cubes (the cube swarm's two passes), each under its own matrix, drawn with
// draw_solid_cube in immediate mode or through one display list compiled from it, to glFinish.
// Both draw the same geometry; the difference is the driver's immediate-mode assembly.
void draw_cube_field(GLuint list) {
  glViewport(0, 0, screen_width, screen_height);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-12, 12, -9, 9, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < 552; ++i) {
    glLoadIdentity();
    glTranslatef(float(i % 24 - 12), float(i / 24 - 11.5f) * 0.75f, 0);
    glRotatef(float(i * 7), 0.3f, 1, 0.2f);
    glScalef(0.2f, 0.2f, 0.6f);
    if (list != 0)
      glCallList(list);
    else
      draw_solid_cube(1);
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

void BM_cubes(benchmark::State& state) {
  if (!offscreen_open()) {
    state.SkipWithError("no headless context");
    return;
  }
  GLuint list = 0;
  if (state.range(0) != 0) {
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    draw_solid_cube(1);
    glEndList();
  }
  draw_cube_field(list);
  glFinish();
  for (auto _ : state) {
    draw_cube_field(list);
    glFinish();
  }
  if (list != 0) glDeleteLists(list, 1);
}
BENCHMARK(BM_cubes)
    ->ArgName("display_list")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
