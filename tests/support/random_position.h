// Where the process stands in the two random sequences the frames draw from: the C library's
// rand() and the program's lcg_next. Each query draws three more values to find out.
#pragma once

// rand() values drawn so far (glibc's sequence seeded with 1, as an unseeded process starts).
long rand_position();
// Puts rand() at `position` values drawn.
void set_rand_position(long position);
// lcg_next values drawn so far.
long lcg_position();
