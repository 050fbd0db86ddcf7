// The command line: only an exact first "-w" asks for a window.
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandLineCase {
  // The program name comes first, as in argv, but no null pointer ends the list: for {"lumatide"}
  // the count is 1 and args[1] must not be read.
  std::vector<const char*> args;
  bool window;
};

TEST(CommandLine, OnlyAnExactFirstDashWSelectsAWindow) {
  const CommandLineCase cases[] = {
      {{"lumatide"}, false},
      {{"lumatide", "-w"}, true},
      {{"lumatide", "-w", "extra"}, true},
      {{"lumatide", "-W"}, false},
      {{"lumatide", "-wx"}, false},
      {{"lumatide", "-window"}, false},
      {{"lumatide", "w"}, false},
      {{"lumatide", ""}, false},
      {{"lumatide", "-x", "-w"}, false},
  };
  for (const auto& c : cases) {
    // Names the failing row in the message; the empty argument shows only as a second trailing
    // space.
    std::string joined;
    for (const char* a : c.args) joined += std::string(a) + " ";
    EXPECT_EQ(wants_window(static_cast<int>(c.args.size()), c.args.data()), c.window) << joined;
  }
}

}  // namespace
