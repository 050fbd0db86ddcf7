#include "toolkit/shortcuts.h"

#include <cstdlib>
#include <cstring>

namespace {

// Set from the environment at the first query, or by set_drawing_shortcuts.
int shortcuts_state = -1;  // -1 not yet read, 0 full call sequence, 1 shortcuts

}  // namespace

bool drawing_shortcuts() {
  if (shortcuts_state < 0) {
    const char* full = std::getenv("LUMATIDE_FULL_CALLS");
    shortcuts_state = full != nullptr && std::strcmp(full, "1") == 0 ? 0 : 1;
  }
  return shortcuts_state == 1;
}

void set_drawing_shortcuts(bool enabled) {
  shortcuts_state = enabled ? 1 : 0;
}
