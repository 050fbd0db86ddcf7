// A progress bar on standard error: redrawn in place on a terminal, one line per tenth when
// standard error is a file or a pipe. Short runs (under 120 steps) show none.
#pragma once
#include <chrono>

class Progress {
 public:
  Progress(long total, bool enabled);
  void update(long done);

 private:
  long total_;
  bool enabled_, tty_;
  long tenth_ = -1;
  std::chrono::steady_clock::time_point start_, last_;
};
