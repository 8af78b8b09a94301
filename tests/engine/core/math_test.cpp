/*
 * Pins down the numeric behaviour of the math types: scalar helpers, vectors, quaternions,
 * matrices, bounds, rectangles and colours. Most checks feed small hand-computed inputs and
 * compare the result exactly or within a tolerance. The edge cases matter as much as the ordinary
 * ones: zero vectors, equal ends, infinities, factors outside 0 to 1 and singular matrices have
 * fixed results that callers can rely on. Angles are in degrees, forward is +Z, up is +Y and right
 * is +X. Vector and quaternion equality is itself tolerant, so EXPECT_EQ on those types is not a
 * bitwise comparison.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace engine {
namespace {

// Absolute tolerance for results that pass through roots or trigonometry, where the last float
// digits may differ.
constexpr float kTol = 1e-4f;

// Compares each component by absolute difference, so a failure names the axis that is off and the
// caller can choose how strict to be.
void ExpectNear(Vector3 actual, Vector3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Same rotation (q and -q alike), by how far they turn the three axes apart.
void ExpectSameRotation(Quaternion a, Quaternion b) {
  // Three axes are needed: two rotations can agree on one axis and still differ by a turn about
  // it.
  ExpectNear(a * Vector3::forward, b * Vector3::forward, 1e-3f);
  ExpectNear(a * Vector3::up, b * Vector3::up, 1e-3f);
  ExpectNear(a * Vector3::right, b * Vector3::right, 1e-3f);
}

// --- Mathf --------------------------------------------------------------------------------

TEST(Mathf, ClampIsDefinedWhenLoIsAboveHi) {
  struct Case { float v, lo, hi, expected; };
  const Case cases[] = {
      {0.5f, 0.0f, 1.0f, 0.5f}, {-1.0f, 0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 1.0f, 1.0f},
      // lo > hi: below lo gives lo, otherwise above hi gives hi.
      {5.0f, 10.0f, 0.0f, 10.0f}, {-3.0f, 10.0f, 0.0f, 10.0f}, {15.0f, 10.0f, 0.0f, 0.0f},
      {Mathf::Infinity, 0.0f, 1.0f, 1.0f}, {Mathf::NegativeInfinity, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(Mathf::Clamp(c.v, c.lo, c.hi), c.expected) << c.v << " in " << c.lo << ".." << c.hi;
  // The int form keeps the same order of tests: 5 is below lo and gives 10, while 15 is not, but
  // is above hi and gives 0.
  EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10);
  EXPECT_EQ(Mathf::Clamp(15, 10, 0), 0);
  // Mixed float and int arguments take the float form.
  EXPECT_EQ(Mathf::Clamp(0.5f, 0, 1), 0.5f);
  // The int form would cut 0.25 to 0, so this fails if the wrong overload is picked.
  EXPECT_EQ(Mathf::Max(0.25f, 0), 0.25f);
  EXPECT_EQ(Mathf::Abs(-2.5), 2.5f);
  EXPECT_EQ(Mathf::Abs(-3), 3);
}

TEST(Mathf, RoundsHalvesToEven) {
  struct Case { float v; int expected; };
  // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Rounding halves away from
  // zero would give 3 for 2.5 and -1 for -0.5.
  const Case cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2},
                        {2.4999f, 2}, {2.5001f, 3}, {-2.6f, -3}, {7.0f, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::RoundToInt(c.v), c.expected) << c.v;
    EXPECT_EQ(Mathf::Round(c.v), static_cast<float>(c.expected)) << c.v;
  }
  // Floor goes down, not towards zero: a plain cast of -0.5 to int would give 0.
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  // Out of range and NaN do not wrap around.
  EXPECT_EQ(Mathf::RoundToInt(1e20f), INT_MAX);
  // Converting an out-of-range float to int is undefined in C++, so the limits must be applied
  // before the cast.
  EXPECT_EQ(Mathf::FloorToInt(-1e20f), INT_MIN);
  EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(Mathf::Round(Mathf::Infinity), Mathf::Infinity);
}

TEST(Mathf, InterpolationAndWrapping) {
  // Zero of either sign counts as positive; callers get 1 or -1 here, not 0.
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);

  EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, 1.5f), 20.0f);
  EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, -1.0f), 10.0f);
  // The factor must be clamped before it is multiplied, which turns infinity into 1.
  EXPECT_EQ(Mathf::Lerp(0.0f, 1.0f, Mathf::Infinity), 1.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(10.0f, 20.0f, 1.5f), 25.0f);
  // 25 lies at 1.5 of the way from 10 to 20 and is clamped to 1; 12.5 lies at 2.5 / 10 = 0.25.
  EXPECT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 25.0f), 1.0f);
  EXPECT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 12.5f), 0.25f);
  // Equal ends would divide by zero, so the result is fixed at 0.
  EXPECT_EQ(Mathf::InverseLerp(5.0f, 5.0f, 7.0f), 0.0f);

  // The result stays in the range from 0 up to the length: -1 becomes 2, where fmod would keep the
  // sign and give -1.
  EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 3.0f), 2.0f);
  EXPECT_FLOAT_EQ(Mathf::Repeat(7.0f, 3.0f), 1.0f);
  EXPECT_FLOAT_EQ(Mathf::PingPong(7.5f, 15.0f), 7.5f);
  // The value runs up to 15 and back down over a period of 30. 18 is 3 past the top, giving 12; 31
  // wraps to 1 and is rising again.
  EXPECT_FLOAT_EQ(Mathf::PingPong(18.0f, 15.0f), 12.0f);
  EXPECT_FLOAT_EQ(Mathf::PingPong(31.0f, 15.0f), 1.0f);

  // The raw difference of -340 is taken the short way as +20. Exactly half a turn stays positive:
  // 540 wraps to 180, not -180.
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.0f, 540.0f), 180.0f);
  // The start plus part of the short turn, not wrapped afterwards: 350 + 0.5 * 20 = 360. A factor
  // of 2 is clamped to 1, so it gives 370 and not 390.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 2.0f), 370.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 2.0f, 3.0f), 2.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
  // A step larger than the 20 degrees left returns the target as it was passed in, 10, rather than
  // 370.
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);

  EXPECT_EQ(Mathf::SmoothStep(0.0f, 10.0f, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
  // The curve is t * t * (3 - 2t): at 0.25 that is 0.0625 * 2.5 = 0.15625, times the span of 10.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f);

  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
  // Infinity minus infinity is NaN, which fails any comparison, so a test on the difference alone
  // would reject this pair.
  EXPECT_TRUE(Mathf::Approximately(Mathf::Infinity, Mathf::Infinity));
  EXPECT_GT(Mathf::Infinity, std::numeric_limits<float>::max());
}

TEST(Mathf, SmoothDampReachesTargetWithoutOvershoot) {
  float value = 0.0f, velocity = 0.0f;
  for (int i = 0; i < 300; ++i) {
    // The velocity is passed by reference and carries over from step to step; resetting it inside
    // the loop would restart the motion each time. 300 steps of 1/60 s give 5 s to settle, long
    // against a smoothing time of 0.3.
    value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
    ASSERT_LE(value, 10.0f);
  }
  EXPECT_NEAR(value, 10.0f, 1e-3f);

  // The speed limit holds.
  value = 0.0f, velocity = 0.0f;
  // At most 5 units per second over a step of 0.1 s allows a move of 0.5, however far away the
  // target is.
  const float next = Mathf::SmoothDamp(value, 1000.0f, velocity, 0.1f, 5.0f, 0.1f);
  EXPECT_LE(next, 5.0f * 0.1f + 1e-4f);
  // A zero step changes nothing.
  velocity = 3.0f;
  EXPECT_EQ(Mathf::SmoothDamp(4.0f, 10.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 4.0f);
  // The velocity must survive a zero step as well, with no division by the step length.
  EXPECT_EQ(velocity, 3.0f);
}

TEST(Mathf, PerlinNoiseIsSmoothAndInRange) {
  // The range crosses zero, and the odd step keeps most samples off whole numbers, where noise of
  // this kind tends to repeat one value.
  for (float x = -5.0f; x < 5.0f; x += 0.37f) {
    const float a = Mathf::PerlinNoise(x, 3.3f);
    const float b = Mathf::PerlinNoise(x + 0.001f, 3.3f);
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 1.0f);
    // A move of 0.001 may change the value by at most 0.01, which a jump between cells would
    // break.
    EXPECT_NEAR(a, b, 0.01f);
  }
  EXPECT_EQ(Mathf::PerlinNoise(1.7f, 2.2f), Mathf::PerlinNoise(1.7f, 2.2f));
}

// --- Vectors ------------------------------------------------------------------------------

TEST(Vector3Test, BasicsAndZeroCases) {
  const Vector3 v{3.0f, 0.0f, 4.0f};
  EXPECT_EQ(v.magnitude(), 5.0f);
  EXPECT_EQ(v.sqrMagnitude(), 25.0f);
  ExpectNear(v.normalized(), {0.6f, 0.0f, 0.8f});
  // A zero vector has no direction; dividing by its length would give NaN, so the result stays
  // zero. Angle and Project likewise fall back to zero.
  EXPECT_EQ(Vector3::zero.normalized(), Vector3::zero);
  EXPECT_EQ(Vector3::Angle(Vector3::zero, Vector3::up), 0.0f);
  EXPECT_EQ(Vector3::Project(v, Vector3::zero), Vector3::zero);

  EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
  EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
  EXPECT_EQ(Vector3::Dot(v, Vector3::forward), 4.0f);
  EXPECT_EQ(Vector3::Distance(Vector3::zero, v), 5.0f);
  EXPECT_EQ(v * 2.0f, (Vector3{6.0f, 0.0f, 8.0f}));
  EXPECT_EQ(-v + v, Vector3::zero);
  EXPECT_EQ(Vector3::Scale(v, {2.0f, 3.0f, 0.5f}), (Vector3{6.0f, 0.0f, 2.0f}));
  EXPECT_EQ(Vector3::Min(v, Vector3::one), (Vector3{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(Vector3::Max(v, Vector3::one), (Vector3{3.0f, 1.0f, 4.0f}));
  // Equality tolerates float noise but not real differences; infinities equal themselves.
  EXPECT_EQ(v, (v + Vector3{1e-7f, 0.0f, 0.0f}));
  // Together with the line above, this places the tolerance of vector equality between 1e-7 and
  // 1e-3 at this magnitude.
  EXPECT_NE(v, (v + Vector3{1e-3f, 0.0f, 0.0f}));
  EXPECT_EQ(Vector3::positiveInfinity, Vector3::positiveInfinity);
}

TEST(Vector3Test, AnglesAndDirections) {
  EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3::right), 90.0f, kTol);
  EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3::back), 180.0f, kTol);
  // The angle is about 0.001 radians, or 0.0573 degrees. Its cosine differs from 1 by only 5e-7, a
  // few float steps, so an arc cosine of a float dot product would be coarse here.
  EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3{0.0f, 0.001f, 1.0f}), 0.0573f, 1e-3f);
  // Turning from forward to right is a positive turn about up.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f, kTol);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90.0f, kTol);

  // Direction and length are blended separately: halfway between lengths 1 and 3 the length is 2,
  // at 45 degrees. A straight blend would be shorter, about 1.58.
  const Vector3 mid = Vector3::Slerp(Vector3::forward, Vector3::right * 3.0f, 0.5f);
  EXPECT_NEAR(mid.magnitude(), 2.0f, kTol);
  EXPECT_NEAR(Vector3::Angle(mid, Vector3::forward), 45.0f, kTol);
  ExpectNear(Vector3::Slerp(Vector3::forward, Vector3::right, 2.0f), Vector3::right);
  // Opposite directions still turn through a perpendicular one.
  const Vector3 halfTurn = Vector3::Slerp(Vector3::forward, Vector3::back, 0.5f);
  EXPECT_NEAR(halfTurn.magnitude(), 1.0f, kTol);
  // Many perpendicular directions would do, so the test asks only for a right angle and unit
  // length, not for a particular axis.
  EXPECT_NEAR(Vector3::Dot(halfTurn, Vector3::forward), 0.0f, kTol);
  ExpectNear(Vector3::Lerp(Vector3::zero, Vector3::one, 5.0f), Vector3::one);
  ExpectNear(Vector3::LerpUnclamped(Vector3::zero, Vector3::one, 2.0f), Vector3::one * 2.0f);

  ExpectNear(Vector3::MoveTowards(Vector3::zero, {10.0f, 0.0f, 0.0f}, 3.0f), {3.0f, 0.0f, 0.0f});
  // A step longer than the distance left stops at the target.
  ExpectNear(Vector3::MoveTowards(Vector3::zero, {1.0f, 0.0f, 0.0f}, 3.0f), {1.0f, 0.0f, 0.0f});
  ExpectNear(Vector3::ClampMagnitude({0.0f, 10.0f, 0.0f}, 2.0f), {0.0f, 2.0f, 0.0f});
  ExpectNear(Vector3::ClampMagnitude({0.0f, 1.0f, 0.0f}, 2.0f), {0.0f, 1.0f, 0.0f});
  // The length of the axis must cancel out: projecting on up * 5 gives the same 3 as projecting on
  // up.
  ExpectNear(Vector3::Project({2.0f, 3.0f, 4.0f}, Vector3::up * 5.0f), {0.0f, 3.0f, 0.0f});
  ExpectNear(Vector3::ProjectOnPlane({2.0f, 3.0f, 4.0f}, Vector3::up), {2.0f, 0.0f, 4.0f});
  // Subtracts twice the part along the normal: that part is -1, so y goes from -1 to 1 and x is
  // kept.
  ExpectNear(Vector3::Reflect({1.0f, -1.0f, 0.0f}, Vector3::up), {1.0f, 1.0f, 0.0f});

  Vector3 velocity;
  Vector3 p = Vector3::zero;
  for (int i = 0; i < 300; ++i) p = Vector3::SmoothDamp(p, {0.0f, 0.0f, 10.0f}, velocity, 0.2f, Mathf::Infinity, 0.02f);
  ExpectNear(p, {0.0f, 0.0f, 10.0f}, 1e-3f);
}

TEST(Vector2Test, Basics) {
  EXPECT_EQ(Vector2::zero.normalized(), Vector2::zero);
  EXPECT_EQ((Vector2{3.0f, 4.0f}).magnitude(), 5.0f);
  // Counter-clockwise is positive in the plane, from +X towards +Y.
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f, kTol);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90.0f, kTol);
  EXPECT_EQ(Vector2::Lerp(Vector2::zero, Vector2::one, -1.0f), Vector2::zero);
  EXPECT_EQ(Vector2::Reflect({1.0f, -1.0f}, Vector2::up), (Vector2{1.0f, 1.0f}));
  // Both conversions are implicit: widening sets z to 0, narrowing drops z without complaint.
  const Vector3 widened = Vector2{1.0f, 2.0f};
  EXPECT_EQ(widened, (Vector3{1.0f, 2.0f, 0.0f}));
  const Vector2 narrowed = Vector3{1.0f, 2.0f, 3.0f};
  EXPECT_EQ(narrowed, (Vector2{1.0f, 2.0f}));
}

// --- Quaternion ---------------------------------------------------------------------------

TEST(QuaternionTest, AxisConventions) {
  // Positive yaw turns forward towards +X; negative pitch looks up.
  ExpectNear(Quaternion::Euler(0.0f, 90.0f, 0.0f) * Vector3::forward, Vector3::right);
  ExpectNear(Quaternion::Euler(-90.0f, 0.0f, 0.0f) * Vector3::forward, Vector3::up);
  EXPECT_GT((Quaternion::Euler(-30.0f, 0.0f, 0.0f) * Vector3::forward).y, 0.0f);
  ExpectNear(Quaternion::Euler(0.0f, 0.0f, 90.0f) * Vector3::right, Vector3::up);
  // Z first, then X, then Y: roll takes right to up, which yaw leaves alone.
  ExpectNear(Quaternion::Euler(0.0f, 90.0f, 90.0f) * Vector3::right, Vector3::up);
  // In a product the right-hand factor acts on the vector first, so yaw * pitch * roll applies
  // roll, then pitch, then yaw. Swapping factors gives a different rotation.
  ExpectSameRotation(Quaternion::Euler(20.0f, 30.0f, 40.0f),
                     Quaternion::AngleAxis(30.0f, Vector3::up) * Quaternion::AngleAxis(20.0f, Vector3::right) *
                         Quaternion::AngleAxis(40.0f, Vector3::forward));
  ExpectNear(Quaternion::AngleAxis(90.0f, Vector3::up) * Vector3::forward, Vector3::right);
  ExpectNear(Quaternion::identity * Vector3{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f});
}

TEST(QuaternionTest, EulerAnglesReadBackInRange) {
  struct Case { Vector3 in, out; };
  // Angles come back wrapped, such as -30 as 330. With pitch at 90, yaw and roll turn about the
  // same line and only their difference counts: yaw 30 with roll 20 reads back as yaw 10, roll 0.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},         {{-30, 0, 0}, {330, 0, 0}},      {{10, -20, 30}, {10, 340, 30}},
      {{0, 370, 0}, {0, 10, 0}},      {{0, -360, 0}, {0, 0, 0}},       {{45, 180, -90}, {45, 180, 270}},
      {{-89, 45, 0}, {271, 45, 0}},   {{0, 0, -0.001f}, {0, 0, 359.999f}},
      // Straight up or down: yaw and roll are one turn, read back as yaw.
      {{90, 30, 0}, {90, 30, 0}},     {{-90, 0, 0}, {270, 0, 0}},      {{90, 30, 20}, {90, 10, 0}},
  };
  for (const Case& c : cases) {
    const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    SCOPED_TRACE(testing::Message() << "Euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ") -> " << e.x
                                    << ", " << e.y << ", " << e.z);
    // Compared as angles: 359.99997 is 0 give or take float noise.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(e[i], c.out[i]), 0.0f, 2e-2f) << "axis " << i;
  }
  // Over a grid of angles, every read-back lies in [0, 360) and names the same rotation.
  for (float x = -170.0f; x <= 170.0f; x += 34.0f)
    for (float y = -350.0f; y <= 350.0f; y += 70.0f)
      for (float z = -300.0f; z <= 300.0f; z += 60.0f) {
        const Quaternion q = Quaternion::Euler(x, y, z);
        const Vector3 e = q.eulerAngles();
        for (int i = 0; i < 3; ++i) {
          ASSERT_GE(e[i], 0.0f);
          // The upper bound is strict: a tiny negative angle plus 360 rounds to exactly 360 in
          // float and still has to be brought back to 0.
          ASSERT_LT(e[i], 360.0f);
        }
        // The angles themselves may differ from the input, since a pitch of 136 is the same
        // rotation as (44, 180, 180). Only the rotation is compared.
        ExpectSameRotation(Quaternion::Euler(e), q);
      }
}

TEST(QuaternionTest, LookAndFromToRotations) {
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
  ExpectNear(Quaternion::LookRotation(Vector3::right) * Vector3::forward, Vector3::right);
  ExpectNear(Quaternion::LookRotation(Vector3::right) * Vector3::up, Vector3::up);
  // The up hint is not perpendicular to forward, so only forward is met exactly. Removing the part
  // of the hint along forward leaves an up axis with y near 0.98.
  const Quaternion tilted = Quaternion::LookRotation({1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.3f});
  ExpectNear(tilted * Vector3::forward, Vector3{1.0f, 0.0f, 1.0f}.normalized());
  EXPECT_GT((tilted * Vector3::up).y, 0.9f);
  // Forward along up still looks that way.
  ExpectNear(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up);
  EXPECT_NEAR(Quaternion::LookRotation(Vector3::back).eulerAngles().y, 180.0f, 1e-3f);

  // Opposite pairs have no unique turning axis, as their cross product is zero, and the equal pair
  // needs no turn at all. Inputs need not be unit length.
  const Vector3 pairs[][2] = {{Vector3::forward, Vector3::right},  {Vector3::up, Vector3{1, 2, 3}},
                              {Vector3::forward, Vector3::back},   {Vector3::right, Vector3::left},
                              {Vector3{1, 1, 0}, Vector3{1, 1, 0}}};
  for (const auto& p : pairs) ExpectNear(Quaternion::FromToRotation(p[0], p[1]) * p[0].normalized(), p[1].normalized());
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
}

TEST(QuaternionTest, InterpolationAndAngles) {
  const Quaternion a = Quaternion::identity;
  const Quaternion b = Quaternion::Euler(0.0f, 90.0f, 0.0f);
  EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
  // So small a turn is easily lost when it is taken from a dot product close to 1.
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Euler(0.0f, 0.01f, 0.0f)), 0.01f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(b, b), 0.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 0.5f), a), 45.0f, 1e-3f);
  EXPECT_EQ(Quaternion::Slerp(a, b, 2.0f), b);
  EXPECT_EQ(Quaternion::Slerp(a, b, -1.0f), a);
  EXPECT_EQ(Quaternion::Lerp(a, b, 3.0f), b);
  // Without the clamp, a factor of 2 carries on past b to twice the 90 degrees.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::SlerpUnclamped(a, b, 2.0f), a), 180.0f, 1e-2f);
  // The short way round, even when the two quaternions have opposite signs.
  const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
  // Blending towards -b without flipping its sign would go the long way and end 135 degrees from a
  // instead of 45.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, negB, 0.5f), a), 45.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::RotateTowards(a, b, 30.0f), a), 30.0f, 1e-3f);
  // The limit of 120 exceeds the 90 degrees between them, so the turn stops at b.
  EXPECT_EQ(Quaternion::RotateTowards(a, b, 120.0f), b);

  const Quaternion q = Quaternion::Euler(10.0f, 20.0f, 30.0f);
  EXPECT_EQ(Quaternion::Inverse(q) * q, Quaternion::identity);
  ExpectNear(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), {1, 2, 3});
  EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
  EXPECT_EQ(q, (Quaternion{-q.x, -q.y, -q.z, -q.w}));  // the same rotation
}

// --- Matrix, bounds, rect, colour ---------------------------------------------------------

TEST(Matrix4x4Test, TransformsAndInverse) {
  const Quaternion rot = Quaternion::Euler(0.0f, 90.0f, 0.0f);
  // Forward (0, 0, 1) is scaled to (0, 0, 2), yawed to (2, 0, 0) and moved to (3, 2, 3).
  // MultiplyVector leaves out the move and gives (2, 0, 0).
  const Matrix4x4 m = Matrix4x4::TRS({1.0f, 2.0f, 3.0f}, rot, {2.0f, 2.0f, 2.0f});
  // Scale, then rotate, then move.
  ExpectNear(m.MultiplyPoint3x4(Vector3::forward), {3.0f, 2.0f, 3.0f});
  ExpectNear(m.MultiplyPoint(Vector3::forward), {3.0f, 2.0f, 3.0f});
  ExpectNear(m.MultiplyVector(Vector3::forward), {2.0f, 0.0f, 0.0f});
  ExpectNear(m.inverse().MultiplyPoint3x4({3.0f, 2.0f, 3.0f}), Vector3::forward);
  const Matrix4x4 product = m * m.inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
  EXPECT_EQ(m(0, 3), 1.0f);  // translation sits in the last column
  // Elements are stored column by column, so row 0 of column 3 has index 0 + 4 * 3 = 12.
  EXPECT_EQ(m[12], 1.0f);
  EXPECT_EQ(m.transpose()(3, 0), 1.0f);
  EXPECT_EQ(m.GetColumn(3), (Vector4{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(m.GetRow(3), (Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(Matrix4x4::identity * m, m);
  // Flattening y cannot be undone. A singular matrix yields the zero matrix, which callers can
  // test for.
  EXPECT_EQ(Matrix4x4::Scale({1.0f, 0.0f, 1.0f}).inverse(), Matrix4x4::zero);

  // The perspective divide applies only in MultiplyPoint.
  Matrix4x4 w = Matrix4x4::identity;
  // With w at 2, MultiplyPoint halves the result while MultiplyPoint3x4 ignores the bottom row.
  w(3, 3) = 2.0f;
  ExpectNear(w.MultiplyPoint({2.0f, 4.0f, 6.0f}), {1.0f, 2.0f, 3.0f});
  ExpectNear(w.MultiplyPoint3x4({2.0f, 4.0f, 6.0f}), {2.0f, 4.0f, 6.0f});
}

TEST(BoundsTest, EncapsulateContainIntersect) {
  // The second argument is the full size; half of it is kept as extents.
  Bounds b(Vector3::zero, {2.0f, 2.0f, 2.0f});
  EXPECT_EQ(b.extents, Vector3::one);
  EXPECT_EQ(b.min(), -Vector3::one);
  EXPECT_EQ(b.size(), Vector3::one * 2.0f);
  // Growing moves the centre too: x now runs from -1 to 3, so the centre is at 1.
  b.Encapsulate(Vector3{3.0f, 0.0f, 0.0f});
  EXPECT_EQ(b.min(), (Vector3{-1.0f, -1.0f, -1.0f}));
  EXPECT_EQ(b.max(), (Vector3{3.0f, 1.0f, 1.0f}));
  EXPECT_EQ(b.center, (Vector3{1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(b.Contains({3.0f, 1.0f, 1.0f}));  // faces count as inside
  EXPECT_FALSE(b.Contains({3.01f, 0.0f, 0.0f}));
  // This box spans x from 3 to 5 and touches at 3, which counts. The next one starts at 4.5 and
  // misses.
  EXPECT_TRUE(b.Intersects(Bounds({4.0f, 0.0f, 0.0f}, Vector3::one * 2.0f)));
  EXPECT_FALSE(b.Intersects(Bounds({5.0f, 0.0f, 0.0f}, Vector3::one)));
  // Each axis is clamped on its own: 10 to 3, 0.5 kept, -5 to -1. A point inside comes back
  // unchanged.
  EXPECT_EQ(b.ClosestPoint({10.0f, 0.5f, -5.0f}), (Vector3{3.0f, 0.5f, -1.0f}));
  EXPECT_EQ(b.ClosestPoint({0.5f, 0.5f, 0.5f}), (Vector3{0.5f, 0.5f, 0.5f}));
  b.Encapsulate(Bounds({0.0f, 5.0f, 0.0f}, Vector3::one * 2.0f));
  EXPECT_EQ(b.max().y, 6.0f);
}

TEST(RectTest, ContainsAndOverlaps) {
  const Rect r{10.0f, 20.0f, 100.0f, 50.0f};
  EXPECT_EQ(r.center(), (Vector2{60.0f, 45.0f}));
  EXPECT_EQ(r.max(), (Vector2{110.0f, 70.0f}));
  EXPECT_TRUE(r.Contains(Vector2{10.0f, 20.0f}));    // min edge in
  // With the max edge left out, two rectangles side by side do not both claim a point on their
  // shared edge.
  EXPECT_FALSE(r.Contains(Vector2{110.0f, 30.0f}));  // max edge out
  EXPECT_TRUE(r.Contains(Vector3{50.0f, 50.0f, -9.0f}));
  EXPECT_TRUE(r.Contains({10.5f, 69.5f}));
  EXPECT_TRUE(r.Overlaps(Rect{100.0f, 60.0f, 50.0f, 50.0f}));
  // Sharing only the edge at x = 110 is no overlap, unlike Bounds, where touching counts.
  EXPECT_FALSE(r.Overlaps(Rect{110.0f, 20.0f, 5.0f, 5.0f}));
  // A negative size extends back from the corner: 110 - 100 = 10 and 70 - 50 = 20, so it covers
  // the same area as r, and min and Contains must sort the edges.
  const Rect flipped{110.0f, 70.0f, -100.0f, -50.0f};
  EXPECT_EQ(flipped.min(), r.min());
  EXPECT_TRUE(flipped.Contains(Vector2{50.0f, 50.0f}));
  EXPECT_EQ(Rect::MinMaxRect(10.0f, 20.0f, 110.0f, 70.0f), r);
}

TEST(ColorTest, UnclampedStorageAndClampedLerp) {
  EXPECT_EQ((Color{1.0f, 0.0f, 0.0f}), Color::red);  // alpha defaults to opaque
  EXPECT_EQ(Color::clear.a, 0.0f);
  // Channels may leave the range 0 to 1 and are kept so: 2 becomes 4, and -1 becomes -2.
  const Color bright = Color{2.0f, 0.5f, -1.0f, 1.0f} * 2.0f;
  EXPECT_EQ(bright.r, 4.0f);
  EXPECT_EQ(bright.b, -2.0f);
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 2.0f), Color::white);
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color::grey);
  EXPECT_EQ(Color::LerpUnclamped(Color::black, Color::white, 2.0f).r, 2.0f);
  EXPECT_EQ(Color::white * Color::red, Color::red);
  // Bytes cannot hold such values, so this conversion clamps: 2.0 becomes 255 and -1.0 becomes 0,
  // while 44 / 255 returns to 44 exactly.
  const Color32 c32 = Color32::FromColor(Color{44 / 255.0f, 134 / 255.0f, 2.0f, -1.0f});
  EXPECT_EQ(c32, (Color32{44, 134, 255, 0}));
  EXPECT_EQ(Color(c32).g, 134 / 255.0f);
}

}  // namespace
}  // namespace engine
