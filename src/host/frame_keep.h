// Keeps the finished frame across the buffer swap, so that the back buffer always holds the
// previous frame (the greetings' trails draw over it), whatever the driver does on a swap.
#pragma once

// Before the swap: copies the 640x480 colour buffer into a texture of its own.
void keep_frame();
// After the swap: draws the kept frame back into the back buffer. Restores every matrix and
// attribute it touches.
void restore_frame();
