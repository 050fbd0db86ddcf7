// Keeps the finished frame across the buffer swap, so that the back buffer always holds the
// previous frame (the greetings' trails draw over it), whatever the driver does on a swap.
#pragma once

// Whether a frame drawn at demo_time may be drawn over by the next one: where a scene's record
// says it draws over the previous picture (the greetings' trails, demo_time 22 to 24).
// Elsewhere every scene clears, so the copy is skipped; the window opens two patterns early to
// cover a late first frame of such a stretch.
bool previous_frame_read_after(float demo_time);

// Before the swap: copies the 640x480 colour buffer into a texture of its own.
void keep_frame();
// After the swap: draws the kept frame back into the back buffer. Restores every matrix and
// attribute it touches.
void restore_frame();
