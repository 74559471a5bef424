/*
 * Checks AnimationCurve and Gradient, which turn a list of keys into a value at a given time.
 * Curves blend neighbouring keys with cubic segments shaped by tangents, gradients blend colour
 * and alpha keys linearly and separately. Both sort their keys by time and hold the end values
 * outside the key range. Most expectations are worked out by hand and compared within 1e-5.
 */
#include "platform/base/Curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cr::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AnimationCurveTest, EvaluatesTableOfCurves) {
  const AnimationCurve linear = AnimationCurve::Linear(0, 0, 1, 10);
  // A key reads time, value, in-tangent, out-tangent. Flat tangents give the blend 3s^2 - 2s^3,
  // which is 0.15625 at a quarter.
  const AnimationCurve sCurve({{0, 0, 0, 0}, {1, 1, 0, 0}});
  // The tangents of a segment are scaled by its length: slope-1 tangents over 2 s give a line.
  const AnimationCurve longLine({{0, 0, 0, 1}, {2, 2, 1, 0}});
  // Only the left key's out-tangent and the right key's in-tangent shape the segment.
  const AnimationCurve ignoredTangents({{0, 0, 99, 0}, {1, 1, 0, -99}});
  // Both values are 0, so the left tangent alone lifts the curve: 2 * 0.125 = 0.25 at the middle.
  const AnimationCurve kick({{0, 0, 0, 2}, {1, 0, 0, 0}});
  // The second segment runs from time 1 to 3, so 1.5 is a quarter of it: 1 - 2 * 0.15625 = 0.6875.
  const AnimationCurve threeKeys({{0, 0, 0, 0}, {1, 1, 0, 0}, {3, -1, 0, 0}});
  const AnimationCurve oneKey({{0.5f, 7, 3, 3}});
  const AnimationCurve noKeys;
  // An infinite out-tangent marks a step: the value stays 2 until time 1, where it becomes 5.
  const AnimationCurve stepped({{0, 2, 0, kInf}, {1, 5, 0, 0}});
  const AnimationCurve constant = AnimationCurve::Constant(-1, 1, 4);
  // Starts at time 2, not 0: at 3.5 the line has fallen 5 per second for 1.5 s, from 10 to 2.5.
  const AnimationCurve downhill = AnimationCurve::Linear(2, 10, 4, 0);

  struct Case {
    const char* name;
    const AnimationCurve& curve;
    float t, expected;
  };
  const Case cases[] = {
      {"linear start", linear, 0.0f, 0.0f},
      {"linear quarter", linear, 0.25f, 2.5f},
      {"linear end", linear, 1.0f, 10.0f},
      {"linear before the keys", linear, -1.0f, 0.0f},
      {"linear after the keys", linear, 2.0f, 10.0f},
      {"s-curve midpoint", sCurve, 0.5f, 0.5f},
      {"s-curve quarter (3s^2 - 2s^3)", sCurve, 0.25f, 0.15625f},
      {"s-curve three quarters", sCurve, 0.75f, 0.84375f},
      {"tangents scaled by segment length", longLine, 0.5f, 0.5f},
      {"tangents scaled by segment length, middle", longLine, 1.0f, 1.0f},
      {"outer tangents ignored", ignoredTangents, 0.25f, 0.15625f},
      {"out-tangent kick", kick, 0.5f, 0.25f},
      {"three keys, on the middle key", threeKeys, 1.0f, 1.0f},
      {"three keys, second segment quarter", threeKeys, 1.5f, 0.6875f},
      {"three keys, second segment midpoint", threeKeys, 2.0f, 0.0f},
      {"three keys, after the last", threeKeys, 9.0f, -1.0f},
      {"one key before", oneKey, -5.0f, 7.0f},
      {"one key on", oneKey, 0.5f, 7.0f},
      {"one key after", oneKey, 5.0f, 7.0f},
      {"no keys", noKeys, 0.3f, 0.0f},
      {"stepped holds the left key", stepped, 0.9f, 2.0f},
      {"stepped reaches the right key", stepped, 1.0f, 5.0f},
      {"constant", constant, 0.3f, 4.0f},
      {"falling line", downhill, 3.5f, 2.5f},
      {"falling line clamped before", downhill, 0.0f, 10.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.name;
}

TEST(AnimationCurveTest, KeysAreKeptSortedByTime) {
  AnimationCurve curve({{1, 10, 0, 0}, {0, 0, 0, 0}});
  ASSERT_EQ(curve.length(), 2);
  EXPECT_EQ(curve.keys()[0].time, 0.0f);
  EXPECT_NEAR(curve.Evaluate(0.5f), 5.0f, 1e-5f);

  // One key goes between the others and one before them all, so appending at the end would break
  // the order that Evaluate relies on.
  curve.AddKey({0.5f, -4, 0, 0});
  curve.AddKey({-1, 3, 0, 0});
  ASSERT_EQ(curve.length(), 4);
  for (int i = 1; i < curve.length(); ++i) EXPECT_LT(curve.keys()[i - 1].time, curve.keys()[i].time);
  EXPECT_EQ(curve.Evaluate(0.5f), -4.0f);
  EXPECT_EQ(curve.Evaluate(-2.0f), 3.0f);

  // Replaces all four keys, and sorts the new ones too: time 0 now lies before the first key, at
  // 2, and takes its value 0.
  curve.SetKeys({{3, 1, 0, 0}, {2, 0, 0, 0}});
  EXPECT_EQ(curve.keys().front().time, 2.0f);
  EXPECT_EQ(curve.Evaluate(0.0f), 0.0f);
}

// NaN fails every comparison, so tests for before the first or after the last key do not catch it.
// Only a finite result is required, not a certain value.
TEST(AnimationCurveTest, NanParameterGivesAFiniteValue) {
  const AnimationCurve curve = AnimationCurve::Linear(0, 1, 1, 2);
  EXPECT_TRUE(std::isfinite(curve.Evaluate(std::nanf(""))));
}

TEST(GradientTest, DefaultIsOpaqueWhite) {
  Gradient g;
  for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) EXPECT_EQ(g.Evaluate(t), Color::white()) << t;
}

TEST(GradientTest, BlendsColourAndAlphaKeysLinearlyAndClampsOutside) {
  Gradient g;
  // Colour keys inside 0..1, alpha keys at the ends; a colour key's own alpha plays no part.
  g.SetKeys({{Color(0, 0, 1, 0), 0.75f}, {Color::red(), 0.25f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
  struct Case {
    float t;
    Color expected;
  };
  // At 0.625 the colour is (0.625 - 0.25) / 0.5 = 0.75 of the way from red to blue, while alpha,
  // on its own keys, is 1 - 0.625 = 0.375. At 0.1 the colour is still held at red but alpha
  // already falls.
  const Case cases[] = {
      {-1.0f, {1, 0, 0, 1}},
      {0.1f, {1, 0, 0, 0.9f}},
      {0.25f, {1, 0, 0, 0.75f}},
      {0.5f, {0.5f, 0, 0.5f, 0.5f}},
      {0.625f, {0.25f, 0, 0.75f, 0.375f}},
      {0.9f, {0, 0, 1, 0.1f}},
      {3.0f, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    Color got = g.Evaluate(c.t);
    EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.t;
    EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.t;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.t;
    EXPECT_NEAR(got.a, c.expected.a, 1e-5f) << c.t;
  }
}

TEST(GradientTest, ThreeKeysBlendBetweenNeighbours) {
  Gradient g;
  // Red is given last but belongs in the middle. At 0.25 the blend is half black, half red;
  // unsorted keys would mix black with white and give green 0.25 instead of 0.
  g.SetKeys({{Color::black(), 0.0f}, {Color::white(), 1.0f}, {Color::red(), 0.5f}}, {{1.0f, 0.0f}});
  Color quarter = g.Evaluate(0.25f);
  EXPECT_NEAR(quarter.r, 0.5f, 1e-5f);
  EXPECT_NEAR(quarter.g, 0.0f, 1e-5f);
  Color threeQuarters = g.Evaluate(0.75f);
  EXPECT_NEAR(threeQuarters.r, 1.0f, 1e-5f);
  EXPECT_NEAR(threeQuarters.g, 0.5f, 1e-5f);
  EXPECT_EQ(g.Evaluate(0.6f).a, 1.0f) << "a single alpha key holds everywhere";
}

}  // namespace
}  // namespace cr::test
