// Threads with OpenGL contexts of their own that share objects (display lists, textures) with
// the window's context, so that start-up work on GL objects can run beside the main thread.
#pragma once

// Starts `count` threads (at most 8), thread k running work(k) in a context of its own that
// shares objects with the context current on the calling thread, and finishing its GL work
// before it ends. Returns false, having started nothing, where that cannot be done: no current
// GLX context (the headless context is EGL). Should the calling thread end the process with
// exit() before they are waited for, the threads not yet at work are stopped and every one is
// joined before the libraries' destructors run: none is inside the GL library or holds a
// context then.
bool start_shared_context_threads(int count, void (*work)(int));

// Waits until every thread of start_shared_context_threads has finished; the work of a thread
// that could not start or make its context then runs here, in the calling thread's context.
void wait_shared_context_threads();
