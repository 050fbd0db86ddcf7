// The sound component's view of an output that is a FIFO: SDL's disk audio driver writing into
// a named pipe that some other process plays (a sound server's pipe sink, a stand-in device).
// Such an output can tell exactly what it holds, and without care it can block SDL for ever.
#pragma once

// Called after SDL's audio subsystem is up and before the device is opened. When SDL's driver
// is the disk driver and its file is a FIFO: false if nobody reads it (SDL's open would block
// until somebody does); otherwise a spare read end is kept, so that SDL's open cannot block,
// its writes never raise SIGPIPE when the player goes away, and the queue can be measured.
// True for every other output.
bool fifo_output_prepare();

// After SDL's open (opened: whether it succeeded): lets go of what fifo_output_prepare held
// only for the open; a failed open also releases the spare read end.
void fifo_output_opened(bool opened);

// Whether the output is such a FIFO.
bool fifo_output_active();

// Bytes waiting in the FIFO, or -1 when there is none.
int fifo_output_queued_bytes();

// The FIFO's capacity in bytes (0 when there is none).
int fifo_output_capacity();

// Takes up to bytes (whole frames) of the oldest bytes in the FIFO and throws them away: in
// place of a player that has stopped reading, so that SDL's thread, blocked writing into the
// full FIFO, goes on. Returns the bytes taken.
int fifo_output_take(int bytes);

// Closes the spare read end (after SDL has closed its device).
void fifo_output_close();
