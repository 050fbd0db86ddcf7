// The GL driver's threads within the limit on a user's processes and threads (RLIMIT_NPROC).
// llvmpipe starts two threads for every rasteriser thread, one rasteriser thread per CPU unless
// LP_NUM_THREADS says otherwise; past the limit it starts only some of them and its first frame
// waits for ever for the others.
#pragma once

// Call before the GL driver loads (the window or the headless context). When the limit leaves
// fewer threads than the driver would start by default, besides `other_threads` that the caller
// may start itself, sets LP_NUM_THREADS to as many rasteriser threads as fit (0: the drawing
// thread rasterises), unless the environment already sets it. The pictures are the same with
// any number; only the speed changes. Does nothing without a limit or where the limit does not
// apply (root, CAP_SYS_ADMIN or CAP_SYS_RESOURCE).
void fit_driver_threads_to_limit(int other_threads);
