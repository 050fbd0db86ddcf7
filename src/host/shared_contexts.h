// Threads with OpenGL contexts of their own that share objects (display lists, textures) with
// the window's context, so that start-up work on GL objects can run beside the main thread.
#pragma once

// Starts `count` threads, thread k running work(k) with its own context current, sharing
// objects with the context current on the calling thread, and finishing its GL work before it
// ends. Returns false, having started nothing, where that cannot be done: no current GLX
// context (the headless context is EGL), or a context that cannot be made. Should a thread not
// start, its work runs at once on the calling thread, in its context.
bool start_shared_context_threads(int count, void (*work)(int));

// Waits until every thread of start_shared_context_threads has finished.
void wait_shared_context_threads();
