// The one command-line switch.
#pragma once

// True when the first argument is exactly "-w" (a window instead of full screen). Later
// arguments are never looked at.
bool wants_window(int argc, const char* const* argv);
