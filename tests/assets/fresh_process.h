// Runs a check in a newly started copy of the test binary, for behaviour that depends on
// process-wide generators (lcg_next, rand) being at their initial state.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

// The body runs in the child with gtest assertions; the child exits 0 only when none failed.
template <class Body>
void expect_in_fresh_process(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}
