/*
 * Draws from a seeded generator and checks its raw 64-bit output, then the values built on it: int
 * and float ranges, points, rotations, picks and shuffles. Each generator gets a constant seed, so
 * a run repeats the same draws and the statistical bounds do not pass or fail by chance. The
 * pinned numbers in the first test guard that repeatability, which the later tests rely on.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

TEST(RandomTest, SameSeedSameSequenceOnEveryMachine) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t x = a.NextU64();
    EXPECT_EQ(x, b.NextU64());
    // Collected over 100 draws, so one chance match between the two seeds would not fail the test.
    differs |= x != c.NextU64();
  }
  EXPECT_TRUE(differs);

  // Pinned outputs of splitmix64-seeded xoshiro256** (checked against a separate
  // implementation of the published algorithms), so the sequence never drifts.
  Random pinned(0);
  EXPECT_EQ(pinned.NextU64(), 0x99ec5f36cb75f2b4ull);
  EXPECT_EQ(pinned.NextU64(), 0xbf6e1f784956452aull);
  Random ranged(12345);
  std::vector<int> draws;
  for (int i = 0; i < 8; ++i) draws.push_back(ranged.Range(0, 100));
  EXPECT_EQ(draws, (std::vector<int>{83, 98, 56, 95, 44, 96, 9, 10}));
}

TEST(RandomTest, IntRangeIsHalfOpen) {
  Random r(7);
  EXPECT_EQ(r.Range(5, 5), 5);
  // An empty or reversed range gives its first argument: (5, 2) yields 5.
  EXPECT_EQ(r.Range(5, 2), 5);
  EXPECT_EQ(r.Range(-3, -2), -3);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  // The full int range does not overflow.
  for (int i = 0; i < 100; ++i) {
    const int v = r.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
}

TEST(RandomTest, FloatRangeIncludesBothEnds) {
  Random r(9);
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 5000; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    // Neither bound has an exact float form, so rounding in the scaling could step just past an
    // end.
    const float f = r.Range(0.1f, 0.7f);
    ASSERT_GE(f, 0.1f);
    ASSERT_LE(f, 0.7f);
    const float g = r.Range(3.0f, -3.0f);  // either order
    ASSERT_GE(g, -3.0f);
    ASSERT_LE(g, 3.0f);
  }
  // About 50 of 5000 uniform draws fall below 0.01.
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, SpherePointsCirclePointsAndRotations) {
  Random r(11);
  Vector3 sum;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_LE(r.insideUnitSphere().sqrMagnitude(), 1.0f);
    ASSERT_LE(r.insideUnitCircle().sqrMagnitude(), 1.0f);
    const Vector3 s = r.onUnitSphere();
    ASSERT_NEAR(s.magnitude(), 1.0f, 1e-5f);
    // The mean of 2000 independent unit vectors is typically about 1/sqrt(2000), or 0.022, long,
    // well under the 0.1 allowed below.
    sum += s;
    const Quaternion q = r.rotation();
    ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
  }
  // Uniform on the sphere: the mean direction is near the centre.
  EXPECT_LT((sum / 2000.0f).magnitude(), 0.1f);
}

TEST(RandomTest, PickAndShuffle) {
  Random r(3);
  const std::vector<std::string> names{"a", "b", "c"};
  std::set<std::string> picked;
  for (int i = 0; i < 200; ++i) picked.insert(r.Pick(names));
  EXPECT_EQ(picked.size(), 3u);
  EXPECT_EQ(r.Pick(std::vector<std::string>{}), "");  // logged, default value
  EXPECT_EQ(r.Index(0), -1);

  std::vector<int> list{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int> shuffled = list;
  r.Shuffle(shuffled);
  // Holds for this seed; a shuffle can return the original order, one time in 8! = 40320.
  EXPECT_NE(shuffled, list);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, list);

  // Same seed, same order.
  std::vector<int> x = list, y = list;
  Random r1(5), r2(5);
  r1.Shuffle(x);
  r2.Shuffle(y);
  EXPECT_EQ(x, y);
}

}  // namespace
}  // namespace engine
