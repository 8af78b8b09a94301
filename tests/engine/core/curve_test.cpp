#include "engine/core/curve.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

TEST(CurveTest, EmptyAndSingleKey) {
  EXPECT_EQ(Curve().Evaluate(3.0f), 0.0f);
  const Curve one({Keyframe(2.0f, 7.0f)});
  for (float t : {-10.0f, 2.0f, 50.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f);
}

TEST(CurveTest, KeysWithoutTangentsMakeStraightSegments) {
  // Two keys: a straight line.
  const Curve line({Keyframe(1.0f, 10.0f), Keyframe(3.0f, 20.0f)});
  for (float t : {1.0f, 1.5f, 2.0f, 2.9f, 3.0f}) EXPECT_NEAR(line.Evaluate(t), 10.0f + (t - 1.0f) * 5.0f, 1e-4f) << t;

  // Three keys: the middle key takes the slope between its neighbours, the ends the slope
  // to their one neighbour.
  const Curve bend({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 2.0f), Keyframe(2.0f, 2.0f)});
  EXPECT_FLOAT_EQ(bend[0].outTangent, 2.0f);
  EXPECT_FLOAT_EQ(bend[1].inTangent, 1.0f);
  EXPECT_FLOAT_EQ(bend[1].outTangent, 1.0f);
  EXPECT_FLOAT_EQ(bend[2].inTangent, 0.0f);
  for (const Keyframe& k : bend.keys()) EXPECT_FLOAT_EQ(bend.Evaluate(k.time), k.value);
}

TEST(CurveTest, HermiteSegmentUsesGivenTangents) {
  const Curve c({Keyframe(0.0f, 0.0f, 0.0f, 2.0f), Keyframe(1.0f, 1.0f, 0.0f, 0.0f)});
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.75f);  // h01 + 2 * h10 at the middle
  EXPECT_FALSE(c[0].autoTangents);

  // An infinite tangent holds the segment's start value (a step).
  const Curve step({Keyframe(0.0f, 1.0f, 0.0f, Mathf::Infinity), Keyframe(1.0f, 5.0f, 0.0f, 0.0f)});
  EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
  EXPECT_EQ(step.Evaluate(1.0f), 5.0f);

  const Curve ease = Curve::EaseInOut(0.0f, 0.0f, 2.0f, 10.0f);
  EXPECT_FLOAT_EQ(ease.Evaluate(1.0f), 5.0f);
  EXPECT_NEAR(ease.Evaluate(0.2f), 0.28f, 1e-4f);  // flat start: smoothstep(0.1) * 10
  EXPECT_FLOAT_EQ(Curve::Linear(0.0f, 0.0f, 4.0f, 2.0f).Evaluate(1.0f), 0.5f);
  EXPECT_EQ(Curve::Constant(0.0f, 1.0f, 3.0f).Evaluate(0.4f), 3.0f);
}

TEST(CurveTest, WrapModesOutsideTheKeys) {
  struct Case { WrapMode mode; float time, expected; };
  const Case cases[] = {
      {WrapMode::Clamp, -1.0f, 0.0f},     {WrapMode::Clamp, 3.0f, 1.0f},       {WrapMode::Clamp, 1.0f, 0.5f},
      {WrapMode::Loop, 2.5f, 0.25f},      {WrapMode::Loop, -0.5f, 0.75f},      {WrapMode::Loop, 9.0f, 0.5f},
      {WrapMode::PingPong, 2.5f, 0.75f},  {WrapMode::PingPong, -0.5f, 0.25f},  {WrapMode::PingPong, 5.0f, 0.5f},
      {WrapMode::PingPong, 4.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Curve curve = Curve::Linear(0.0f, 0.0f, 2.0f, 1.0f);
    curve.SetWrapMode(c.mode);
    EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f) << "mode " << static_cast<int>(c.mode) << " t " << c.time;
  }
  // Pre and post modes are separate; infinite times stay finite.
  Curve mixed = Curve::Linear(0.0f, 0.0f, 2.0f, 1.0f);
  mixed.SetPostWrapMode(WrapMode::Loop);
  EXPECT_EQ(mixed.Evaluate(-1.0f), 0.0f);
  EXPECT_NEAR(mixed.Evaluate(2.5f), 0.25f, 1e-5f);
  EXPECT_EQ(mixed.Evaluate(Mathf::Infinity), 0.0f);
  EXPECT_EQ(Curve::Linear(0.0f, 0.0f, 2.0f, 1.0f).Evaluate(Mathf::Infinity), 1.0f);
}

TEST(CurveTest, AddAndMoveKeysKeepOrderAndRederiveTangents) {
  Curve c;
  EXPECT_EQ(c.AddKey(2.0f, 4.0f), 0);
  EXPECT_EQ(c.AddKey(0.0f, 0.0f), 0);
  EXPECT_EQ(c.AddKey(1.0f, 3.0f), 1);
  EXPECT_EQ(c.AddKey(Keyframe(1.0f, 9.0f)), -1);  // a key already has that time
  ASSERT_EQ(c.length(), 3);
  EXPECT_EQ(c[1].value, 3.0f);
  EXPECT_FLOAT_EQ(c[0].outTangent, 3.0f);  // re-derived: the slope to the new neighbour
  EXPECT_FLOAT_EQ(c[1].inTangent, 2.0f);

  EXPECT_EQ(c.MoveKey(0, Keyframe(3.0f, 4.0f)), 2);
  EXPECT_EQ(c[0].time, 1.0f);
  EXPECT_EQ(c[2].time, 3.0f);
  EXPECT_FLOAT_EQ(c[2].inTangent, 0.0f);
  EXPECT_EQ(c.MoveKey(0, Keyframe(2.0f, 0.0f)), -1);  // time taken by another key
  EXPECT_EQ(c.MoveKey(7, Keyframe(5.0f, 0.0f)), -1);
  EXPECT_EQ(c.length(), 3);
  EXPECT_EQ(c.MoveKey(1, Keyframe(2.0f, 8.0f)), 1);  // the same time is fine
  EXPECT_EQ(c[1].value, 8.0f);
  c.RemoveKey(1);
  EXPECT_EQ(c.length(), 2);
  EXPECT_NEAR(c.Evaluate(2.0f), 3.5f, 1e-5f);  // straight again between (1, 3) and (3, 4)
}

TEST(CurveTest, TorqueCurveBuiltFromASingleKey) {
  // How gear curves are built: one key, its first key replaced, then two keys added.
  const float maxSpeed = 60.0f;
  Curve gear({Keyframe(0.0f, 1.0f)});
  EXPECT_EQ(gear.MoveKey(0, Keyframe(0.0f, 2.0f)), 0);
  EXPECT_EQ(gear.AddKey(maxSpeed / 5.0f, 2.5f), 1);
  EXPECT_EQ(gear.AddKey(maxSpeed, 0.0f), 2);
  EXPECT_FLOAT_EQ(gear.Evaluate(0.0f), 2.0f);
  EXPECT_FLOAT_EQ(gear.Evaluate(12.0f), 2.5f);
  EXPECT_FLOAT_EQ(gear.Evaluate(maxSpeed), 0.0f);
  EXPECT_FLOAT_EQ(gear.Evaluate(200.0f), 0.0f);  // clamped beyond the last key
  EXPECT_GT(gear.Evaluate(6.0f), 2.0f);
  EXPECT_LT(gear.Evaluate(6.0f), 2.5f);
}

TEST(GradientTest, BlendsAndClamps) {
  EXPECT_EQ(Gradient().Evaluate(0.3f), Color::white);

  const Gradient g({{Color::red, 0.0f}, {Color::blue, 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
  EXPECT_EQ(g.Evaluate(0.5f), (Color{0.5f, 0.0f, 0.5f, 0.5f}));
  EXPECT_EQ(g.Evaluate(-3.0f), Color::red);
  EXPECT_EQ(g.Evaluate(7.0f), (Color{0.0f, 0.0f, 1.0f, 0.0f}));

  // Keys inside (0, 1) hold their colour out to the ends; keys given out of order are sorted.
  const Gradient inner({{Color::green, 0.8f}, {Color::black, 0.2f}}, {});
  EXPECT_EQ(inner.Evaluate(0.0f), Color::black);
  EXPECT_EQ(inner.Evaluate(1.0f), Color::green);
  EXPECT_EQ(inner.Evaluate(0.5f), (Color{0.0f, 0.5f, 0.0f, 1.0f}));

  std::vector<GradientColorKey> many;
  for (int i = 0; i < 10; ++i) many.push_back({Color::white, i / 9.0f});
  Gradient capped;
  capped.SetKeys(many, {});
  EXPECT_EQ(capped.colorKeys().size(), Gradient::kMaxKeys);
  EXPECT_EQ(capped.Evaluate(1.0f), Color::white);
}

}  // namespace
}  // namespace engine
