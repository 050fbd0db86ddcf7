// Runs a check in a newly started copy of the test binary, for behaviour that depends on
// process-wide generators (lcg_next, rand) being at their initial state.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

// Collects mismatches in the child; the parent shows them when the child fails.
class FreshChecks {
 public:
  template <class A, class B>
  void equal(const A& got, const B& want, const std::string& what) {
    if (got == want) return;
    std::ostringstream line;
    line << what << ": got " << +got << ", want " << +want << "\n";
    report += line.str();
  }
  std::string report;
};

// body(FreshChecks&) runs in the child, which exits 0 only when no check failed.
template <class Body>
void expect_in_fresh_process(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FreshChecks checks;
        body(checks);
        fputs(checks.report.c_str(), stderr);
        fflush(stderr);
        std::exit(checks.report.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
