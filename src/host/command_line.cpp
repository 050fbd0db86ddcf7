/*
 * Compares one argument and keeps no state.
 */
#include "host/command_line.h"

#include <cstring>

bool wants_window(int argc, const char* const* argv) {
  // The argc test must come first: strcmp cannot take a null argv[1].
  return argc > 1 && strcmp(argv[1], "-w") == 0;
}
