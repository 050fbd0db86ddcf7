/*
 * Turns command-line text into checked numbers by testing what the C conversion functions left
 * unread. Times and frame rates share one parser, which hands back a single trailing character for
 * its caller to judge. A returned 0 can also be a valid time, so failure shows in `why`, which is
 * written only then and must start empty.
 */
#include "arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/timeline.h"

namespace {

// A finite number, then at most one character (`suffix`); false when the text is not that.
bool parse_number(const char* text, double* value, char* suffix) {
  char* end = nullptr;
  *value = strtod(text, &end);
  // Text without a number leaves end at its start; isfinite turns away "inf", "nan" and overflow
  // such as 1e999.
  if (end == text || !std::isfinite(*value)) return false;
  *suffix = *end;
  return *end == '\0' || end[1] == '\0';
}

}  // namespace

long whole_number_argument(const char* text, long lowest, long highest, std::string* why) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const long value = strtol(text, &end, 10);
  if (end != text && *end == '\0' && errno == 0 && value >= lowest && value <= highest)
    return value;
  *why = std::string("'") + text + "' is not a whole number from " + std::to_string(lowest) +
         " to " + std::to_string(highest);
  return 0;
}

double time_argument(const char* text, std::string* why) {
  double value = 0;
  char suffix = 0;
  if (!parse_number(text, &value, &suffix) || (suffix != '\0' && suffix != 's')) {
    *why = std::string("'") + text + "' is not a time";
    return 0;
  }
  if (suffix == 's') value *= patterns_per_second;
  // Compared as float, so a product just above the end by rounding still passes.
  if (!(value >= 0) || static_cast<float>(value) > timeline_end) {
    *why = std::string("'") + text + "' is outside the timeline (0 to 54.5 patterns, 0s to 376.4s)";
    return 0;
  }
  return value;
}

double frame_rate_argument(const char* text, std::string* why) {
  const std::string whole = text;
  const size_t slash = whole.find('/');
  double top = 0, bottom = 1;
  char suffix = 0;
  // Without a slash, substr(0, npos) is the whole text and bottom stays 1.
  bool ok = parse_number(whole.substr(0, slash).c_str(), &top, &suffix) && suffix == '\0';
  if (ok && slash != std::string::npos)
    ok = parse_number(whole.substr(slash + 1).c_str(), &bottom, &suffix) && suffix == '\0' &&
         bottom > 0;
  const double fps = ok ? top / bottom : 0;
  if (ok && fps > 0 && fps <= max_frame_rate) return fps;
  *why = std::string("'") + text + "' is not a frame rate above 0 and up to " +
         std::to_string(int(max_frame_rate));
  return 0;
}
