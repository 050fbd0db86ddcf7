// Readable names for the cases of parameterised suites, the same in every build.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <string>
#include <type_traits>

// The fewest decimal digits that read back as v ("0.125", "0.12499999", "-1").
template <class T>
std::string shortest(T v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// A printed case made a test name: "." becomes "_", a minus sign before a digit "minus", and
// any other run of characters outside [A-Za-z0-9] one "_" ("t 0.0625, level -1" names the
// case t_0_0625_level_minus1).
inline std::string test_name_of(const std::string& printed) {
  std::string name;
  for (size_t i = 0; i < printed.size(); ++i) {
    const unsigned char c = printed[i];
    const bool digit_follows =
        i + 1 < printed.size() && std::isdigit((unsigned char)printed[i + 1]);
    if (std::isalnum(c)) {
      name += char(c);
    } else if (c == '-' && digit_follows) {
      if (!name.empty() && name.back() != '_') name += '_';
      name += "minus";
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// Name generator for INSTANTIATE_TEST_SUITE_P: the case as its operator<< prints it (a number
// in its shortest digits).
struct PrintedName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    if constexpr (std::is_arithmetic_v<T>)
      return test_name_of(shortest(info.param));
    else
      return test_name_of(::testing::PrintToString(info.param));
  }
};
