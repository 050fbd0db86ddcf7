// Frame files of a frame sequence, encoded on worker threads while the next frames are drawn.
#pragma once
#include <string>

// A fixed set of BGRA frame buffers (as read_frame_bgra fills them) and encoder threads.
// take_buffer blocks until a buffer is free; submit hands it to a worker, which turns it into
// RGB, writes the PNG file whole (output.h) and gives the buffer back.
void png_pool_start(int threads, int level);
unsigned char* png_pool_take_buffer();
void png_pool_submit(unsigned char* buffer, const std::string& path);
// Whether a file could not be written (the reason is already printed): stop drawing then.
bool png_pool_failed();
// Waits for every submitted frame; returns how many were written.
long png_pool_finish();
