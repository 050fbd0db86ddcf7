// Nothing left behind when the renderer is ended early: the temporary files it is writing (a
// frame, a sheet, the video ffmpeg writes) are removed and the processes it started are ended,
// whether a signal ends it (SIGINT from Ctrl+C, SIGTERM, SIGHUP when its terminal goes) or it
// gives up itself. Safe to use from any thread.
#pragma once
#include <sys/types.h>

#include <string>

// Handlers for SIGINT, SIGTERM and SIGHUP: on one, the held children are ended (ffmpeg at once,
// a worker with the same signal, so that it removes its own files, then waited for), the held
// temporary files removed, and the process ends by the signal as it would have without the
// handler (a shell reports 128 + its number).
void remove_leftovers_on_signals();

// A temporary file about to be created: removed should the process end early, until it is
// released (renamed into place, or removed). Returns the slot to release; -1 when every slot is
// taken (the file is then not watched). Returns -2 when the process is ending: the caller must
// not create the file.
int hold_temporary(const std::string& path);
void release_temporary(int slot);
// Whether the process is ending (a signal came): a file created after hold_temporary is removed
// by its creator when this is true.
bool ending();

// A child process to end with this one: `at_once` (ffmpeg, whose file is removed anyway) is
// killed, otherwise it is sent the signal that ends this process.
void hold_child(pid_t pid, bool at_once);
void release_child(pid_t pid);

// Removes the held temporary files and ends the held children, then the process with `status`:
// for a worker whose parent has gone.
[[noreturn]] void exit_without_leftovers(int status);

// Removes the temporary files another process of this program (a worker that was killed, so
// could not remove its own) left in `folder`. Returns how many it removed.
int remove_temporaries_of(const std::string& folder, pid_t pid);
