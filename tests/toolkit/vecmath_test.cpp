/*
 * Calls the vector helpers and the curve functions with inputs worked out by hand and compares
 * their results; nothing is drawn. The vector tests pass their results to expect_vec, which also
 * insists that w is zero, so most of them check the clearing of w as well. The curve tests run
 * tables of CurveCase, each pairing an argument with its expected value.
 */
#include "toolkit/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void expect_vec(const vec4& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_EQ(v.w, 0.0f);
}

TEST(VecMath, CrossFollowsTheRightHandRuleAndClearsW) {
  // The w of 5 must neither enter the products nor survive into the result.
  const vec4 x{1, 0, 0, 5}, y{0, 1, 0, 5}, z{0, 0, 1, 5};
  expect_vec(vec_cross(&x, &y), 0, 0, 1);
  expect_vec(vec_cross(&y, &z), 1, 0, 0);
  expect_vec(vec_cross(&z, &x), 0, 1, 0);
  expect_vec(vec_cross(&y, &x), 0, 0, -1);
  // Gives (21 - 24, 20 - 14, 12 - 15) = (-3, 6, -3).
  const vec4 a{2, 3, 4, 0}, b{5, 6, 7, 0};
  expect_vec(vec_cross(&a, &b), 3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5);
}

TEST(VecMath, DotIgnoresWAndKeepsDoublePrecision) {
  const vec4 a{1, 2, 3, 100}, b{4, -5, 6, 100};
  // Counting w would add 100 * 100 to the expected 12.
  EXPECT_EQ(vec_dot(&a, &b), 4.0 - 10.0 + 18.0);
  // 4097^2 = 16785409 needs 25 bits: a float sum would round it.
  const vec4 c{4097, 0, 0, 0};
  EXPECT_EQ(vec_dot(&c, &c), 16785409.0);
}

TEST(VecMath, NormalizeScalesToUnitLengthAndClearsW) {
  vec4 v{3, 0, 4, 7};
  vec_normalize(&v);
  // The length is 5 from x and z alone; with w it would be sqrt(74).
  expect_vec(v, 0.6f, 0.0f, 0.8f);
  vec4 u{-2, -2, -2, 1};
  vec_normalize(&u);
  EXPECT_NEAR(std::sqrt(vec_dot(&u, &u)), 1.0, 1e-6);
  EXPECT_LT(u.x, 0);
  EXPECT_EQ(u.w, 0.0f);
}

TEST(VecMath, VectorsWithoutAFiniteScaleBecomeZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The second vector is not zero, but the reciprocal of its length, about 7e44, is beyond float
  // range.
  const vec4 cases[] = {{0, 0, 0, 3}, {1e-45f, 0, 0, 1}, {inf, 1, 0, 0}, {nan, 0, 1, 0}};
  for (const vec4& input : cases) {
    vec4 v = input;
    vec_normalize(&v);
    SCOPED_TRACE(testing::Message() << "input x = " << input.x);
    expect_vec(v, 0, 0, 0);
  }
}

TEST(VecMath, TriangleNormalMatchesTheClockwiseWinding) {
  const vec4 p0{0, 0, 0, 0}, p1{1, 0, 0, 0}, p2{0, 1, 0, 0};
  vec4 n{9, 9, 9, 9};
  tri_normal(&p0, &p1, &p2, &n);
  // (p1 - p0) x (p2 - p0) points along +z, so the expected normal is its opposite.
  expect_vec(n, 0, 0, -1);
  tri_normal(&p0, &p2, &p1, &n);
  expect_vec(n, 0, 0, 1);
}

TEST(VecMath, TriangleNormalReadsPackedThreeFloatRecords) {
  // Mesh vertices are 12-byte records: x, y, z only.
  const float vertices[] = {1, 1, 1, 1, 1, 3, 1, 5, 1};
  // Only three floats remain from vertices[6], so reading a fourth would run past the array.
  vec4 n;
  tri_normal(&vertices[0], &vertices[3], &vertices[6], &n);
  expect_vec(n, 1, 0, 0);  // (0, 4, 0) x (0, 0, 2)
}

TEST(VecMath, DegenerateTriangleGivesTheZeroVector) {
  // p1 and p2 are multiples of p0, so all three lie on one line and the edges' cross product
  // vanishes.
  const vec4 p0{1, 2, 3, 0}, p1{2, 4, 6, 0}, p2{3, 6, 9, 0};
  vec4 n{1, 1, 1, 1};
  tri_normal(&p0, &p1, &p2, &n);
  expect_vec(n, 0, 0, 0);
  tri_normal(&p0, &p0, &p0, &n);
  expect_vec(n, 0, 0, 0);
}

struct CurveCase {
  float x;
  float expected;
};

TEST(Curves, IntPartTruncatesTowardZero) {
  const CurveCase cases[] = {{2.75f, 2},  {-2.75f, -2}, {-1.5f, -1},         {0.999f, 0},
                             {-0.25f, 0}, {3.0f, 3},    {1e7f + 1, 1e7f + 1}};
  for (const CurveCase& c : cases) EXPECT_EQ(int_part(c.x), c.expected) << "x = " << c.x;
}

TEST(Curves, TriWaveRisesAndFallsWithPeriodTwoAndPassesNegativesThrough) {
  // Negatives keep their sign and are reduced by whole periods without folding: -2.5 becomes -0.5,
  // while -1.5 stays.
  const CurveCase cases[] = {{0, 0},         {0.5f, 0.5f},   {1, 1},         {1.5f, 0.5f},
                             {2, 0},         {2.25f, 0.25f}, {3.75f, 0.25f}, {-0.5f, -0.5f},
                             {-1.5f, -1.5f}, {-2.5f, -0.5f}};
  for (const CurveCase& c : cases) EXPECT_FLOAT_EQ(tri_wave(c.x), c.expected) << "x = " << c.x;
}

TEST(Curves, RhythmPulseFiresOnSteps0_6_10_13OfSixteen) {
  // A step is 1/64 and the pulse falls linearly to 0 within it: 13.75 / 64 is three quarters
  // through step 13, giving 0.25. Step 22 is step 6 of the next sixteen.
  const CurveCase cases[] = {
      {0, 1},          {1 / 128.0f, 0.5f}, {1 / 64.0f, 0},       {6 / 64.0f, 1},  {6.5f / 64, 0.5f},
      {7 / 64.0f, 0},  {10 / 64.0f, 1},    {13.75f / 64, 0.25f}, {14 / 64.0f, 0}, {16 / 64.0f, 1},
      {22 / 64.0f, 1}, {5.5f / 64, 0},     {3 + 13 / 64.0f, 1},  {15.9f / 64, 0},
  };
  for (const CurveCase& c : cases)
    EXPECT_NEAR(rhythm_pulse(c.x), c.expected, 1e-5) << "step " << c.x * 64;
}

}  // namespace
