#include "support/random_position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/generators.h"

namespace {

// The C library's rand() sequence from its start (glibc: random() seeded with 1), to find how
// far the process has drawn.
const std::vector<int>& rand_sequence() {
  static const std::vector<int> values = [] {
    std::vector<int> v;
    static char state[128];
    random_data data{};
    initstate_r(1, state, sizeof state, &data);
    for (int i = 0; i < 400000; ++i) {
      int32_t value;
      random_r(&data, &value);
      v.push_back(value);
    }
    return v;
  }();
  return values;
}

}  // namespace

long rand_position() {
  const int a = rand(), b = rand(), c = rand();
  const std::vector<int>& seq = rand_sequence();
  for (size_t i = 0; i + 2 < seq.size(); ++i)
    if (seq[i] == a && seq[i + 1] == b && seq[i + 2] == c) return long(i) + 3;
  ADD_FAILURE() << "rand() is past the first " << seq.size() << " values";
  return 0;
}

void set_rand_position(long position) {
  srand(1);
  for (long i = 0; i < position; ++i) rand();
}

// The generator's state is its start state times the multiplier once per value drawn.
long lcg_position() {
  const int a = lcg_next(), b = lcg_next(), c = lcg_next();
  static long known = 0;  // a position at or before the current one
  std::uint32_t state = 0x71947387u;
  for (long i = 0; i < known; ++i) state *= 0x81928563u;
  for (long i = known; i < 200000000; ++i) {
    const std::uint32_t s1 = state * 0x81928563u, s2 = s1 * 0x81928563u, s3 = s2 * 0x81928563u;
    if (int(s1 >> 17) == a && int(s2 >> 17) == b && int(s3 >> 17) == c) {
      known = i;
      return i + 3;
    }
    state = s1;
  }
  ADD_FAILURE() << "lcg_next not found";
  return 0;
}
