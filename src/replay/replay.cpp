// Single frames of the whole run.
//
// A frame is not a function of its demo_time alone: a few things last from one frame to the
// next, and a frame drawn without its history differs from the same frame of a continuous run.
// Each scene says which in its record (scenes/lasting.h), and its timeline row refers to the
// record; the replay reads the records, and nothing else, to bring each of those things to
// what one continuous run from 0 at the same frame rate has, running only the earlier frames
// whose effects reach the frame asked for. Before the frame asked for (the target):
//
// 1. The frames whose pictures the target is made from run for real: the chain back from the
//    target while each frame draws over the previous picture (previous_picture, as the first
//    scene of its frame), starting with the first frame that clears or covers it. Where every
//    frame of the chain maps each pixel to a non-decreasing function of the previous one
//    (fading_picture), the last frames of a long chain are first drawn twice, once over a black
//    and once over a white picture: if both end with the same picture, it is the run's whatever
//    came before, and the rest of the chain is left out.
// 2. When the target eases warp_grid from what the previous frame left (warp_easing), the frames
//    back to the last one that fills the grid whole (warp_fill; none: the grid is still all
//    zeros) run too, each easing frame only in the corner whose depth drives it (the scissor
//    test on it: the depth read back is the same, and the rest of the frame costs little).
// 3. Texture images and parameters (texture_image, texture_parameters) are each left by the
//    frame that wrote them last, from its own time and what lasts: the last frame of every stretch
//    of frames that write one of them runs for real, and so does the frame just before each stretch
//    of frames of 1 and 2 (and before the target), so every frame whose picture counts finds them
//    as the run has them. That frame also leaves the matrices as the run has them, which every
//    frame loads before it draws with them.
// 4. Every other frame that draws from rand() or lcg_next (rand_values, lcg_values, the first
//    frame of a rand_fill) runs with drawing off (gl_table.h: OpenGL is left as it was).
// 5. The rest are left out. The host's keep and restore of each finished frame are left out of
//    the frames drawn only for their effects: on the offscreen surface they change no pixel.
// A frame drawn for real out of its history may show a wrong picture, but by its record its
// effects follow from its own time alone.
#include "replay/replay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/frame_keep.h"
#include "host/timeline.h"
#include "replay/gl_table.h"
#include "toolkit/screen.h"

namespace {

enum class Run { leave_out, without_drawing, in_corner, for_real };

double frame_rate = 60;
bool keep = true;
bool draw_every_frame = false;  // draw every earlier frame for real (the plain continuous run)
long last_drawn = -1;           // the last frame run or left out
bool keep_pending = false;      // the frame last asked for still needs the host's keep/restore
double keep_pending_time = 0;
bool between_frames = false;  // a time between frames was drawn: nothing may follow
void (*report_progress)(long done, long total) = nullptr;

// The scenes of the frame at demo_time t, with their scene times and records.
struct FrameScenes {
  int count = 0;
  SceneCall calls[2];
};

FrameScenes scenes_at(double t) {
  FrameScenes f;
  f.count = timeline_lookup(static_cast<float>(t), f.calls);
  return f;
}

// The effects of `what` in the call's record that hold at its scene time (compared as the
// scenes compare it: the single-precision value widened to double).
template <typename Visit>
void for_each_effect(const SceneCall& call, Lasting what, Visit visit) {
  for (const LastingEffect& effect : *call.lasting)
    if (effect.what == what && effect.when.holds(call.scene_time)) visit(effect);
}

bool has_effect(const SceneCall& call, Lasting what, const unsigned* texture = nullptr) {
  bool found = false;
  for_each_effect(call, what, [&](const LastingEffect& effect) {
    found |= texture == nullptr || effect.texture == texture;
  });
  return found;
}

bool any_call_has(const FrameScenes& f, Lasting what, const unsigned* texture = nullptr) {
  for (int i = 0; i < f.count; ++i)
    if (has_effect(f.calls[i], what, texture)) return true;
  return false;
}

// The frame draws over the previous frame's picture: its first scene does (a second scene draws
// over the first's picture of the same frame).
bool reads_previous_picture(double t) {
  const FrameScenes f = scenes_at(t);
  return f.count > 0 && has_effect(f.calls[0], Lasting::previous_picture);
}

bool eases_warp(double t) {
  return any_call_has(scenes_at(t), Lasting::warp_easing);
}

bool fills_warp(double t) {
  const FrameScenes f = scenes_at(t);
  return any_call_has(f, Lasting::warp_fill) && !any_call_has(f, Lasting::warp_easing);
}

// The corner of the easing frame at t whose depth drives the grid (the widest of its scenes').
void easing_corner(double t, int* width, int* height) {
  const FrameScenes f = scenes_at(t);
  *width = *height = 0;
  for (int i = 0; i < f.count; ++i)
    for_each_effect(f.calls[i], Lasting::warp_easing, [&](const LastingEffect& effect) {
      *width = std::max(*width, effect.width);
      *height = std::max(*height, effect.height);
    });
}

bool writes_texture_image(double t) {
  return any_call_has(scenes_at(t), Lasting::texture_image);
}

double time_of(long k) {
  return replay_frame_time(k, frame_rate);
}

// What lasts in texture objects: the image or the parameters of one texture, as records name
// them.
struct TextureItem {
  Lasting what;
  const unsigned* texture;
};

// The frames that run for real for 3's stretches, and the first frame of each rand_fill, for the
// frame rate of the replay: worked out once per start.
struct RunFacts {
  double fps = 0;
  std::vector<long> stretch_ends;  // increasing
  std::vector<long> fills;         // increasing
};
RunFacts facts;

// Whether the frame at t writes the item.
bool writes(const FrameScenes& f, const TextureItem& item) {
  return any_call_has(f, item.what, item.texture);
}

void gather_facts(double fps) {
  if (facts.fps == fps) return;
  facts = RunFacts{};
  facts.fps = fps;
  std::vector<TextureItem> items;
  std::vector<const LastingEffect*> fill_effects;
  for (const TimelineRow& row : timeline_rows())
    for (const RowScene* scene : {&row.first, &row.second}) {
      if (scene->lasting == nullptr) continue;
      for (const LastingEffect& effect : *scene->lasting) {
        if (effect.what == Lasting::texture_image || effect.what == Lasting::texture_parameters) {
          const bool known = std::any_of(items.begin(), items.end(), [&](const TextureItem& i) {
            return i.what == effect.what && i.texture == effect.texture;
          });
          if (!known) items.push_back({effect.what, effect.texture});
        }
        if (effect.what == Lasting::rand_fill &&
            std::find(fill_effects.begin(), fill_effects.end(), &effect) == fill_effects.end())
          fill_effects.push_back(&effect);
      }
    }
  const long frames = replay_frames_up_to(timeline_end, fps);
  std::vector<bool> filled(fill_effects.size(), false);
  for (long k = 0; k < frames; ++k) {
    const FrameScenes f = scenes_at(replay_frame_time(k, fps));
    const FrameScenes next = scenes_at(replay_frame_time(k + 1, fps));
    bool stretch_end = false;
    for (size_t i = 0; i < items.size(); ++i)
      if (writes(f, items[i]) && (k + 1 == frames || !writes(next, items[i]))) stretch_end = true;
    if (stretch_end) facts.stretch_ends.push_back(k);
    for (int c = 0; c < f.count; ++c)
      for (size_t i = 0; i < fill_effects.size(); ++i) {
        const LastingEffect& effect = *fill_effects[i];
        const bool own = std::any_of(f.calls[c].lasting->begin(), f.calls[c].lasting->end(),
                                     [&](const LastingEffect& e) { return &e == &effect; });
        if (!filled[i] && own && effect.when.holds(f.calls[c].scene_time)) {
          filled[i] = true;
          facts.fills.push_back(k);
        }
      }
  }
  std::sort(facts.fills.begin(), facts.fills.end());
}

bool is_stretch_end(long k) {
  return std::binary_search(facts.stretch_ends.begin(), facts.stretch_ends.end(), k);
}

// 4 above: the frame draws from rand() or lcg_next.
bool draws_random(long k) {
  const FrameScenes f = scenes_at(time_of(k));
  return any_call_has(f, Lasting::rand_values) || any_call_has(f, Lasting::lcg_values) ||
         std::binary_search(facts.fills.begin(), facts.fills.end(), k);
}

// The first frame of the chain of frames that the frame at t (frame `target`, or a time just
// before it) draws over: `target` when it needs none.
long picture_chain_start(long target, double t, double fps) {
  if (!reads_previous_picture(t)) return target;
  long k = target - 1;
  while (k > 0 && reads_previous_picture(replay_frame_time(k, fps))) --k;
  return k < 0 ? target : k;
}

// The first frame of the warp chain that the frame at t (frame `target`) eases its grid from:
// the last frame before it that fills the grid whole, or where none does, the first frame that
// eases it (the grid was all zeros before); `target` when it eases nothing.
long warp_chain_start(long target, double t, double fps) {
  if (!eases_warp(t)) return target;
  long earliest_easing = target;
  for (long k = target - 1; k >= 0; --k) {
    const double time = replay_frame_time(k, fps);
    if (fills_warp(time)) return k;
    if (eases_warp(time)) earliest_easing = k;
  }
  return earliest_easing;
}

// The frames before the target, each with how it runs.
struct Plan {
  long target = 0;
  long picture_from = 0;            // the picture chain, drawn for real
  long warp_from = 0;               // the warp chain
  std::vector<long> before_blocks;  // frames run for real before the frames whose picture counts
};

// How frame k, before the target, is run.
Run run_for(const Plan& plan, long k) {
  if (draw_every_frame || k >= plan.picture_from) return Run::for_real;
  if (std::binary_search(plan.before_blocks.begin(), plan.before_blocks.end(), k))
    return Run::for_real;
  if (is_stretch_end(k)) return Run::for_real;
  if (k >= plan.warp_from) {
    if (fills_warp(time_of(k))) return Run::without_drawing;
    if (eases_warp(time_of(k)))
      return writes_texture_image(time_of(k)) ? Run::for_real : Run::in_corner;
  }
  if (draws_random(k)) return Run::without_drawing;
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
      set_gl_drawing(false);
      draw_frame(demo_time);
      set_gl_drawing(true);
      break;
    case Run::in_corner: {
      int width = 0, height = 0;
      easing_corner(demo_time, &width, &height);
      GLint box[4];
      glGetIntegerv(GL_SCISSOR_BOX, box);
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, width, height);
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
      if (draw_every_frame) keep_and_restore(demo_time);
      break;
  }
}

// The last m frames before `target`, drawn twice for real, once over a black and once over a
// white picture: if both end with the same picture, it is the run's whatever came before (each
// frame's picture is a non-decreasing function of the previous one, pixel by pixel), and it
// stays in the colour buffer.
bool forgets_history(long target, long m, long* done, long total) {
  static unsigned char over_black[screen_width * screen_height * 4];
  static unsigned char over_white[screen_width * screen_height * 4];
  for (int white = 0; white < 2; ++white) {
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(white, white, white, white);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    for (long k = target - m; k < target; ++k) {
      draw_frame(static_cast<float>(time_of(k)));
      if (report_progress) report_progress(++*done, total);
    }
    glReadPixels(0, 0, screen_width, screen_height, GL_BGRA, GL_UNSIGNED_BYTE,
                 white ? over_white : over_black);
  }
  return std::memcmp(over_black, over_white, sizeof over_black) == 0;
}

// The short chains worth trying for the frame at t, in the order its first scene's record gives
// them (fading_picture), each shorter than half the chain of `chain` frames.
std::vector<long> tries_for(double t, long chain) {
  std::vector<long> tries;
  const FrameScenes f = scenes_at(t);
  if (f.count == 0) return tries;
  for_each_effect(f.calls[0], Lasting::fading_picture, [&](const LastingEffect& effect) {
    if (2L * effect.frames < chain) tries.push_back(effect.frames);
  });
  return tries;
}

// Runs the frames after the last one drawn and before `target`, the frame at t.
void run_up_to(long target, double t) {
  finish_pending_frame();
  gather_facts(frame_rate);
  const long first = last_drawn + 1;
  Plan plan;
  plan.target = target;
  plan.picture_from = picture_chain_start(target, t, frame_rate);
  plan.warp_from = warp_chain_start(target, t, frame_rate);
  // 1 above, shortened: where the frames fade the picture fast enough, or the same pixels fill
  // up to white or are drawn over opaquely, the frames before the last few no longer show. (Only
  // a chain not yet begun: one under way has its picture in the colour buffer; and only without
  // random draws, which the tries would repeat.)
  const long chain_from = std::max(plan.picture_from, first);
  std::vector<long> tries;
  if (!draw_every_frame && plan.picture_from >= first) tries = tries_for(t, target - chain_from);
  for (long k = chain_from; !tries.empty() && k < target; ++k)
    if (draws_random(k)) tries.clear();
  const bool shorten = !tries.empty();
  if (shorten) plan.picture_from = target;
  // 3 above: the frame before each stretch of frames whose picture counts.
  plan.before_blocks.push_back(target - 1);
  if (plan.picture_from < target) plan.before_blocks.push_back(plan.picture_from - 1);
  if (plan.warp_from < target)
    plan.before_blocks.push_back(fills_warp(time_of(plan.warp_from)) ? plan.warp_from
                                                                     : plan.warp_from - 1);
  for (long m : tries) plan.before_blocks.push_back(target - m - 1);
  std::sort(plan.before_blocks.begin(), plan.before_blocks.end());

  long total = 0, done = 0;
  for (long k = first; k < target; ++k)
    if (run_for(plan, k) != Run::leave_out) ++total;
  for (long m : tries) total += 2 * m;
  for (long k = first; k < target; ++k) {
    const Run how = run_for(plan, k);
    run_frame(k, how);
    if (how != Run::leave_out && report_progress) report_progress(++done, total);
  }
  bool forgotten = !shorten;
  for (long m : tries)
    if (!forgotten) forgotten = forgets_history(target, m, &done, total);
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
  return std::min(picture_chain_start(k, t, fps), warp_chain_start(k, t, fps));
}

void replay_start(double fps, bool keep_frames, bool every_earlier_frame) {
  frame_rate = fps;
  keep = keep_frames;
  draw_every_frame = every_earlier_frame;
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
