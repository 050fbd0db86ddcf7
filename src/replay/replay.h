// Single frames of the whole run: the frame that one continuous run from demo_time 0 at a fixed
// frame rate draws at a moment, without drawing every frame before it. Only for tools and
// tests on the headless context (the program itself reads the clock). See replay.cpp for which
// earlier frames are drawn, which are run without drawing and which are left out, and why.
#pragma once

// Demo_time of frame k of a whole run at `fps` frames a second: k / fps seconds, in patterns.
double replay_frame_time(long k, double fps);

// How many frames of a whole run at fps come before demo_time t: those whose demo_time, as the
// frame is drawn (single precision), is below t's. Frame replay_frames_before(t) is the first
// frame at or after t.
long replay_frames_before(double t, double fps);
// ... and at or before t.
long replay_frames_up_to(double t, double fps);

// The first of the frames before frame k whose pictures or warp grid frame k builds on, all of
// which are drawn for real before it (k itself when there are none): a run that starts at a
// frame with few of them starts cheaply.
long replay_history_start(long k, double fps);

// Starts a replay on the current context right after the program's start-up (projection and
// assets built, nothing drawn yet). keep_frames: after every frame drawn for real, the host's
// keep and restore of the finished frame, as the program's loop does. every_earlier_frame:
// draw every earlier frame for real, as a plain continuous run (slow; for checks).
void replay_start(double fps, bool keep_frames, bool every_earlier_frame);

// Called for every earlier frame the replay runs, with how many of them are done and how many
// it will run before the frame asked for (frames left out do not count). Null for none.
void replay_set_progress(void (*progress)(long done, long total));

// Draws frame k of the run into the colour buffer with every lasting state (texture parameters
// and contents, warp_grid, the random sequences, the previous picture where it is drawn over)
// as the whole run has it; k must be beyond the last frame drawn. The picture stays in the
// colour buffer until the next call. Returns false, drawing nothing, past the end of the
// timeline.
bool replay_draw_frame(long k);

// Draws demo_time t (t not below the last frame drawn) with the history of the run's frames
// before it: frame k exactly when t is frame k's time. A time between frames is a frame the run
// never draws, so no frame can follow it. Returns false past the end of the timeline or after
// such a time.
bool replay_draw_time(double t);
