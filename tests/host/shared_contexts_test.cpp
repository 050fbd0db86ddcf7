// Threads with shared contexts need a current GLX context: on the headless EGL context none
// start and the caller does the work itself (the window's case is in tests/e2e, where
// shared_lists_check compares lists compiled on such threads with lists compiled in place).
#include "host/shared_contexts.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/frame_fixture.h"

namespace {

std::atomic<int> works_run{0};

void count_work(int) {
  ++works_run;
}

TEST(SharedContexts, WithoutAGlxContextNoThreadStarts) {
  if (!open_bare_context()) GTEST_SKIP() << "no headless OpenGL context";
  EXPECT_FALSE(start_shared_context_threads(3, count_work));
  wait_shared_context_threads();
  EXPECT_EQ(works_run.load(), 0);
}

}  // namespace
