// Drawing shortcuts: work that provably changes no colour byte is left out (a frame known to be
// black, points that cannot reach a pixel that is kept, black drawn over black, a flash too
// faint for 8 bits), long batches are flushed in parts so that llvmpipe's rasteriser threads
// start early, and a colour is given with each triangle where each triangle is a draw of its own
// (as a constant of the fragment shader, llvmpipe would store its whole fragment state again at
// each such draw). Every frame's colour bytes, and the state a frame leaves for the next,
// stay those of the full call sequence. (The colour buffer's alpha is never read: captures and
// the kept frame are RGB, and no blend factor uses the destination's alpha.) The full call
// sequence stays selectable, so that tests can draw both and compare them frame by frame.
#pragma once

// True unless the full call sequence was asked for: by set_drawing_shortcuts(false), or by
// LUMATIDE_FULL_CALLS=1 in the environment (read once, at the first query).
bool drawing_shortcuts();
void set_drawing_shortcuts(bool enabled);
