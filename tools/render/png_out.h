// Fast PNG output for frame sequences: frames are encoded on worker threads while the next one
// is drawn.
#pragma once
#include <string>

// A fixed set of frame buffers and encoder threads. take_buffer blocks until a buffer is free;
// submit hands it to a worker, which writes the file and gives the buffer back.
void png_pool_start(int threads, int width, int height, int level);
unsigned char* png_pool_take_buffer();
void png_pool_submit(unsigned char* buffer, const std::string& path);
// Waits for every submitted frame; returns how many were written successfully.
long png_pool_finish();
