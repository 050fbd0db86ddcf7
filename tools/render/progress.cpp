/*
 * Prints the share done, average speed and remaining time, dropping updates that come too soon to
 * be worth a line.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

// The minimum total also keeps the divisions by total_ in update away from zero.
Progress::Progress(long total, bool enabled) : total_(total), enabled_(enabled && total >= 120) {
  tty_ = isatty(2);
  start_ = std::chrono::steady_clock::now();
}

void Progress::update(long done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (tty_) {
    // The last step is drawn however recent the previous redraw was.
    if (done < total_ && now - last_ < std::chrono::milliseconds(200)) return;
  } else if (done * 10 / total_ == tenth_) {
    return;
  }
  last_ = now;
  tenth_ = done * 10 / total_;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? done / seconds : 0;
  const double eta = rate > 0 ? (total_ - done) / rate : 0;
  constexpr int bar = 30;
  // At 300 of 600 this is 15 signs, padded with 15 spaces.
  const int filled = static_cast<int>(bar * done / total_);
  char line[160];
  snprintf(line, sizeof line, "[%.*s%*s] %5.1f%% %ld/%ld frames %6.1f fps eta %d:%02d", filled,
           "==============================", bar - filled, "", 100.0 * done / total_, done, total_,
           rate, int(eta) / 60, int(eta) % 60);
  fprintf(stderr, tty_ ? "\r%s" : "%s\n", line);
  if (tty_ && done == total_) fputc('\n', stderr);
}
