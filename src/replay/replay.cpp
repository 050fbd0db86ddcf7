// Single frames of the whole run.
//
// A frame is not a function of its demo_time alone: a few things last from one frame to the
// next, and a frame drawn without its history differs from the same frame of a continuous run.
// The replay brings each of them to what one continuous run from 0 at the same frame rate has,
// running only the earlier frames whose effects can reach the frame asked for. What lasts, who
// writes it and who reads it (from the scenes, the toolkit and the host):
//
// 1. rand() and lcg_next. Drawn from only by the grain (smoke sphere from scene time 7.5, cube
//    shell below 0.5: three rand() and 16384 lcg_next a frame), by the smoke sphere's sprite
//    table (2048 rand() in its first frame from scene time 2) and by the cube swarm's text
//    noise (two rand() every frame). Those frames always run, at least without drawing.
// 2. jitter_table (filled in that first frame; its call count only has to be non-zero after)
//    and warp_grid. warp_grid is written by the depth warp, the wobbling backdrop and the frame
//    corridor, but only the depth warp from scene time 0.125 reads what an earlier frame left:
//    it eases the grid a tenth of the way toward a target shaped by the depth its own frame
//    drew into the 41 x 21 pixels at the origin. A frame there needs every frame of the scene
//    back to the last one below 0.125 (which fills the grid whole; without one, the grid is
//    still all zeros) drawn for real, but only in that corner: they are drawn with the scissor
//    test on it. The depth pass draws nowhere else (its viewport is that corner), so the depth
//    read back is the same, and the rest of the frame costs little.
// 3. Texture parameters. Filters and wraps stay with the texture object, except that a pop of
//    the attributes restores those of the texture bound at the push. Read across frames are
//    only: the capture texture's, with which every capture reduces the glow source (set by the
//    last glow composite or zoom blur, often a scene or more earlier), and the nearest filters
//    of "3dstylee.jpg" (set by the style tiles from the icosahedron mirror on, read by the depth
//    warp and the frame corridor). The noise texture's and "text1.jpg"'s are set in the same
//    frame before they are read; the plasma texture is bound at every frame's push, so its
//    changes never outlast the frame. Each frame sets what it sets to the same values whatever
//    came before, and every frame of a row that sets any of those sets the same ones (the fog
//    lattice's lead-in sets none), so the last frame of every earlier row and the frame just
//    before the one asked for, drawn for real, leave all of them as the run does.
// 4. Texture contents. The capture texture's image is captured in the same frame before any
//    composite reads it; the noise texture's is uploaded by the grain just before it is drawn.
//    The plasma texture is read across frames only by the icosahedron mirror: its glow pass
//    shows the screen copy the previous frame made (a function of that frame's time), its first
//    frame the smoke sphere's last plasma image. Both writers are drawn for real above.
// 5. The colour buffer. The greetings below scene time 2 fade the previous picture instead of
//    clearing it, so a frame there needs every frame back to the exploding mesh's last (which
//    clears and covers the screen) drawn for real. Every other frame clears colour and depth
//    before it draws: the greetings from scene time 2 paint the screen black first, and the glow
//    tumble under them draws over their picture of the same frame. Each greetings frame's
//    picture is a non-decreasing function of the previous one, pixel by pixel (a fade, additions
//    that saturate, opaque overdraw), so when the last m frames of the chain, drawn once over a
//    black and once over a white picture, end with the same picture, that is the run's picture
//    whatever came before: a long chain first tries that with its last 24 frames (from scene
//    time 1.4 on), then 96.
//    The host's keep and restore of each finished frame are left out of the frames drawn only
//    for their effects: on the offscreen surface they change no pixel.
// 6. Matrices: every frame loads all three before it draws with them (the frame before the one
//    asked for is drawn for real, so they are even the run's). All other OpenGL state is
//    restored by the attribute pop around every frame.
//
// Frames with none of these effects are left out; frames whose only effects are those of 1 run
// with every drawing call switched off (gl_noop.h; GLU's own calls still reach the context, and
// change nothing but matrices). A frame drawn for real out of its history may show a wrong
// picture, but its effects listed above follow from its own time alone.
#include "replay/replay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/frame_keep.h"
#include "host/timeline.h"
#include "replay/gl_noop.h"
#include "scenes/scenes.h"

namespace {

// The depth warp's picture for warp_grid: one pixel per grid point at the window's origin.
constexpr int depth_corner_width = 41;
constexpr int depth_corner_height = 21;
constexpr int window_width = 640;
constexpr int window_height = 480;
// Frames drawn over black and over white from the end of a long chain of greetings frames
// before the whole chain is drawn: measured at 60 fps, the last 24 frames decide the picture
// from scene time 1.4 on, the last 96 from 0.6 (the fade per frame depends on the scene time,
// not on the frame rate), so the short try is made only from 1.4.
constexpr long shortest_try = 24;
constexpr long longer_try = 96;
constexpr double short_try_from = 1.4;

enum class Run { leave_out, without_drawing, in_depth_corner, for_real };

double frame_rate = 60;
bool keep = true;
bool every_frame = false;   // draw every earlier frame for real (the plain continuous run)
long last_drawn = -1;       // the last frame run or left out
bool keep_pending = false;  // the frame last asked for still needs the host's keep/restore
double keep_pending_time = 0;
bool between_frames = false;  // a time between frames was drawn: nothing may follow
void (*report_progress)(long done, long total) = nullptr;

// The row of the timeline that draws demo_time t (rows.size() at exactly 54.5 and after), and
// its scenes with their scene times.
struct FrameScenes {
  int row = 0;
  int count = 0;
  SceneCall calls[2];
};

FrameScenes scenes_at(double t) {
  FrameScenes f;
  const float demo_time = static_cast<float>(t);
  const auto rows = timeline_rows();
  while (f.row < int(rows.size()) && !(demo_time < rows[f.row].upper)) ++f.row;
  f.count = timeline_lookup(demo_time, f.calls);
  return f;
}

// Scene time of `scene` in the frame at t, or NaN when the frame does not draw it. Compared as
// the scenes compare it: the single-precision value widened to double.
double scene_time_in(double t, SceneFunction scene) {
  const FrameScenes f = scenes_at(t);
  for (int i = 0; i < f.count; ++i)
    if (f.calls[i].scene == scene) return f.calls[i].scene_time;
  return NAN;
}

double time_of(long k) {
  return replay_frame_time(k, frame_rate);
}

// 1 and 2 above: frames that draw from rand() or lcg_next, or fill the sprite table.
bool changes_random_state(long k) {
  const double t = time_of(k);
  const double smoke = scene_time_in(t, scene_smoke_sphere);
  if (smoke >= 7.5) return true;
  if (smoke >= 2 && (k == 0 || !(scene_time_in(time_of(k - 1), scene_smoke_sphere) >= 2)))
    return true;
  if (scene_time_in(t, scene_cube_shell) < 0.5) return true;
  return !std::isnan(scene_time_in(t, scene_cube_swarm));
}

// 5 above: the frame at t starts from the previous frame's picture.
bool reads_previous_picture(double t) {
  return scene_time_in(t, scene_greetings) < 2;
}

// 2 above: the frame at t eases warp_grid from what the previous frame left.
bool reads_previous_warp(double t) {
  return scene_time_in(t, scene_depth_warp_approach) >= 0.125;
}

// The first frame of the chain of frames that the frame at t (frame `target`, or a time just
// before it) draws over (picture) or eases from (warp); `target` when it needs none.
long chain_start(long target, double t, double fps, bool (*reads_previous)(double)) {
  if (!reads_previous(t)) return target;
  long k = target - 1;
  while (k > 0 && reads_previous(replay_frame_time(k, fps))) --k;
  return k < 0 ? target : k;
}

// How frame k, before `target` (the frame at t), is run.
Run run_for(long k, long target, double t, long picture_from, long warp_from) {
  if (every_frame || k == target - 1 || k >= picture_from) return Run::for_real;
  const double next = k + 1 == target ? t : time_of(k + 1);
  if (scenes_at(time_of(k)).row != scenes_at(next).row) return Run::for_real;
  if (k >= warp_from) return Run::in_depth_corner;
  if (changes_random_state(k)) return Run::without_drawing;
  return Run::leave_out;
}

void keep_and_restore(double t) {
  if (keep && previous_frame_read_after(static_cast<float>(t))) {
    keep_frame();
    restore_frame();
  }
}

void finish_pending_frame() {
  if (!keep_pending) return;
  keep_pending = false;
  keep_and_restore(keep_pending_time);
}

void run_frame(long k, Run how) {
  const float demo_time = static_cast<float>(time_of(k));
  switch (how) {
    case Run::leave_out:
      break;
    case Run::without_drawing:
      lumatide_gl_noop = true;
      draw_frame(demo_time);
      lumatide_gl_noop = false;
      break;
    case Run::in_depth_corner: {
      GLint box[4];
      glGetIntegerv(GL_SCISSOR_BOX, box);
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, depth_corner_width, depth_corner_height);
      draw_frame(demo_time);
      glDisable(GL_SCISSOR_TEST);
      glScissor(box[0], box[1], box[2], box[3]);
      break;
    }
    case Run::for_real:
      // The host's keep and restore of the finished frame only in the plain continuous run: on
      // the offscreen surface, which keeps its picture, they change no pixel (the renderer's
      // tests check it).
      draw_frame(demo_time);
      if (every_frame) keep_and_restore(demo_time);
      break;
  }
}

// The last m frames before `target`, drawn twice for real, once over a black and once over a
// white picture: if both end with the same picture, it is the run's whatever came before (each
// frame's picture is a non-decreasing function of the previous one, pixel by pixel: a fade,
// additions, opaque overdraw), and it stays in the colour buffer.
bool forgets_history(long target, long m, long* done, long total) {
  static unsigned char over_black[window_width * window_height * 4];
  static unsigned char over_white[window_width * window_height * 4];
  for (int white = 0; white < 2; ++white) {
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(white, white, white, white);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    for (long k = target - m; k < target; ++k) {
      draw_frame(static_cast<float>(time_of(k)));
      if (report_progress) report_progress(++*done, total);
    }
    glReadPixels(0, 0, window_width, window_height, GL_BGRA, GL_UNSIGNED_BYTE,
                 white ? over_white : over_black);
  }
  return std::memcmp(over_black, over_white, sizeof over_black) == 0;
}

// Runs the frames after the last one drawn and before `target`, the frame at t.
void run_up_to(long target, double t) {
  finish_pending_frame();
  const long first = last_drawn + 1;
  long picture_from = chain_start(target, t, frame_rate, reads_previous_picture);
  const long warp_from = chain_start(target, t, frame_rate, reads_previous_warp);
  // 5 above, shortened: where the greetings fade the picture fast enough, or the same pixels
  // fill up to white or are drawn over opaquely, the frames before the last few no longer show.
  // (Only a chain not yet begun: one under way has its picture in the colour buffer.)
  const long chain_from = std::max(picture_from, first);
  bool shorten = !every_frame && picture_from >= first && target - chain_from > 2 * shortest_try;
  for (long k = chain_from; shorten && k < target; ++k)
    if (changes_random_state(k)) shorten = false;
  if (shorten) picture_from = target;
  long total = 0, done = 0;
  for (long k = first; k < target; ++k)
    if (run_for(k, target, t, picture_from, warp_from) != Run::leave_out) ++total;
  const bool try_short = scene_time_in(t, scene_greetings) >= short_try_from;
  const long tries[2] = {try_short ? shortest_try : 0, longer_try};
  if (shorten)
    for (long m : tries)
      if (m > 0 && 2 * m < target - chain_from) total += 2 * m;
  for (long k = first; k < target; ++k) {
    const Run how = run_for(k, target, t, picture_from, warp_from);
    run_frame(k, how);
    if (how != Run::leave_out && report_progress) report_progress(++done, total);
  }
  bool forgotten = !shorten;
  for (long m : tries)
    if (!forgotten && m > 0 && 2 * m < target - chain_from)
      forgotten = forgets_history(target, m, &done, total);
  if (!forgotten) {
    total = done + (target - chain_from);
    for (long k = chain_from; k < target; ++k) {
      run_frame(k, Run::for_real);
      if (report_progress) report_progress(++done, total);
    }
  }
  if (report_progress && total > 0) report_progress(total, total);
  if (target > last_drawn + 1) last_drawn = target - 1;
}

}  // namespace

double replay_frame_time(long k, double fps) {
  return k / fps * patterns_per_second;
}

long replay_frames_before(double t, double fps) {
  const float limit = static_cast<float>(t);
  if (!(limit > 0)) return 0;
  long k = static_cast<long>(std::ceil(t / patterns_per_second * fps));
  while (k > 0 && !(static_cast<float>(replay_frame_time(k - 1, fps)) < limit)) --k;
  while (static_cast<float>(replay_frame_time(k, fps)) < limit) ++k;
  return k;
}

long replay_frames_up_to(double t, double fps) {
  const long k = replay_frames_before(t, fps);
  return static_cast<float>(replay_frame_time(k, fps)) == static_cast<float>(t) ? k + 1 : k;
}

long replay_history_start(long k, double fps) {
  const double t = replay_frame_time(k, fps);
  return std::min(chain_start(k, t, fps, reads_previous_picture),
                  chain_start(k, t, fps, reads_previous_warp));
}

void replay_start(double fps, bool keep_frames, bool every_earlier_frame) {
  frame_rate = fps;
  keep = keep_frames;
  every_frame = every_earlier_frame;
  last_drawn = -1;
  keep_pending = false;
  between_frames = false;
}

void replay_set_progress(void (*progress)(long done, long total)) {
  report_progress = progress;
}

bool replay_draw_frame(long k) {
  const double t = time_of(k);
  if (between_frames || k <= last_drawn || static_cast<float>(t) > timeline_end) return false;
  run_up_to(k, t);
  draw_frame(static_cast<float>(t));
  last_drawn = k;
  keep_pending = true;
  keep_pending_time = t;
  return true;
}

bool replay_draw_time(double t) {
  const long k = replay_frames_before(t, frame_rate);
  if (static_cast<float>(time_of(k)) == static_cast<float>(t)) return replay_draw_frame(k);
  if (between_frames || k <= last_drawn || static_cast<float>(t) > timeline_end) return false;
  run_up_to(k, t);
  draw_frame(static_cast<float>(t));
  between_frames = true;
  return true;
}
