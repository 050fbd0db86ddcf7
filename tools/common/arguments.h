// Command-line values as the tools take them: the whole text used, finite, within its range.
// Each returns the value; when the text is not such a value it returns 0 and says what is wrong
// in `why` ("'12abc' is not a time"), which the tool prints after the option's name, with its
// usage.
#pragma once
#include <string>

// A whole number from lowest to highest.
long whole_number_argument(const char* text, long lowest, long highest, std::string* why);
// A demo_time in patterns, 0 to the end of the timeline (54.5), or seconds with an "s" suffix
// (0s to 376.4s); returned in patterns.
double time_argument(const char* text, std::string* why);
// Frames a second: a number or a fraction of two ("60000/1001"), above 0 and at most 1000.
inline constexpr double max_frame_rate = 1000;
double frame_rate_argument(const char* text, std::string* why);
