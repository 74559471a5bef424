/*
 * Pins down the conventions of the vector, quaternion and scalar helpers that rotations and motion
 * are built on. Rotations are judged by what they do to directions, through Near and SameRotation,
 * because q and -q differ in numbers but turn alike. Euler angles are checked first on exact
 * quarter turns, then against glm, then on the way back from a quaternion. Look, from-to and blend
 * tests follow, with their degenerate inputs, and the scalar tests close with a damped motion run
 * until it settles.
 */
#include "platform/base/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace cr::test {
namespace {

::testing::AssertionResult Near(Vec3 got, Vec3 expected, float tolerance = 1e-5f) {
  // Measures the length of the difference, not each component. A NaN makes the comparison false
  // and so counts as a failure.
  if ((got - expected).magnitude() <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), expected ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Two quaternions turn every direction the same way (q and -q are the same rotation).
::testing::AssertionResult SameRotation(Quat a, Quat b, float tolerance = 1e-5f) {
  // A rotation is linear, so two that agree on the three axes agree on every direction. The first
  // axis that differs is reported.
  for (Vec3 v : {Vec3::right(), Vec3::up(), Vec3::forward()}) {
    if ((a * v - b * v).magnitude() > tolerance)
      return ::testing::AssertionFailure() << "differ on (" << v.x << ", " << v.y << ", " << v.z << "): "
                                           << Near(a * v, b * v, tolerance).message();
  }
  return ::testing::AssertionSuccess();
}

// --- Euler convention: z first, then x, then y ------------------------------------------------

TEST(QuatEulerTest, TurnsAxesAsTheConventionSays) {
  struct Case {
    Vec3 euler, in, out;
  };
  const Vec3 R = Vec3::right(), U = Vec3::up(), F = Vec3::forward();
  // Single quarter turns fix the sign of each axis: positive x tips forward down, y turns forward
  // to the right, z rolls right up. The combined rows fix the order, since another order would
  // send some of these axes elsewhere.
  const Case cases[] = {
      {{90, 0, 0}, F, Vec3::down()},   // pitch down
      {{-90, 0, 0}, F, U},
      {{90, 0, 0}, U, F},
      {{0, 90, 0}, F, R},              // turn right
      {{0, -90, 0}, F, Vec3::left()},
      {{0, 180, 0}, F, Vec3::back()},
      {{0, 90, 0}, R, Vec3::back()},
      {{0, 0, 90}, R, U},              // roll left
      {{0, 0, 90}, U, Vec3::left()},
      {{0, 0, 90}, F, F},
      // Combined: z acts first, then x, then y.
      {{90, 90, 0}, F, Vec3::down()},  // down, then y leaves it
      {{90, 90, 0}, U, R},             // up -> forward (x) -> right (y)
      {{0, 90, 90}, R, U},             // right -> up (z), y leaves it
      {{0, 90, 90}, U, F},             // up -> left (z) -> forward (y)
      {{90, 0, 90}, R, F},             // right -> up (z) -> forward (x)
      {{90, 0, 90}, U, Vec3::left()},  // up -> left (z), x leaves it
      {{90, 90, 90}, R, R},            // right -> up -> forward -> right
      {{90, 90, 90}, U, F},            // up -> left -> left -> forward
      {{90, 90, 90}, F, Vec3::down()}, // forward -> forward -> down -> down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")");
    EXPECT_TRUE(Near(Quat::Euler(c.euler) * c.in, c.out));
  }
}

TEST(QuatEulerTest, CombinedAnglesMatchAngleAxisComposedByHand) {
  const Vec3 angles[] = {{30, 45, 60}, {-20, 170, 5}, {75, -30, 200}, {10, 0, -135}, {0, 310, 0}};
  const Vec3 probes[] = {Vec3::forward(), Vec3::up(), {0.3f, -0.5f, 0.8f}};
  for (Vec3 e : angles) {
    SCOPED_TRACE(testing::Message() << "Euler(" << e.x << ", " << e.y << ", " << e.z << ")");
    // An independent reference: the same three turns with the maths library.
    glm::quat gz = glm::angleAxis(glm::radians(e.z), glm::vec3(0, 0, 1));
    // Each glm turn is about one axis, so the reference does not lean on any Euler convention of
    // glm; the order is spelled out in the product below.
    glm::quat gx = glm::angleAxis(glm::radians(e.x), glm::vec3(1, 0, 0));
    glm::quat gy = glm::angleAxis(glm::radians(e.y), glm::vec3(0, 1, 0));
    for (Vec3 v : probes) {
      // The innermost turn acts first: z, then x, then y. This is checked against glm, and Euler
      // is then checked against it.
      Vec3 stepwise = Quat::AngleAxis(e.y, Vec3::up()) *
                      (Quat::AngleAxis(e.x, Vec3::right()) * (Quat::AngleAxis(e.z, Vec3::forward()) * v));
      glm::vec3 g = gy * (gx * (gz * glm::vec3(v.x, v.y, v.z)));
      EXPECT_TRUE(Near(stepwise, {g.x, g.y, g.z}));
      EXPECT_TRUE(Near(Quat::Euler(e) * v, stepwise));
    }
  }
}

TEST(QuatEulerTest, EulerAnglesRoundTrip) {
  struct Case {
    Vec3 euler;
    bool sameAngles;  // the angles come back as given (mod 360), not just the same rotation
  };
  // Different angles can name one rotation: (x, y, z) turns like (180 - x, y + 180, z + 180), so
  // (200, 30, 10) equals (-20, 210, 190). An x beyond 90 therefore need not come back as given,
  // and close to 90 the split between y and z is lost. Those rows ask only for the same rotation.
  const Case cases[] = {
      {{0, 0, 0}, true},
      {{10, 20, 30}, true},
      {{-45, 90, -90}, true},
      {{80, 200, 300}, true},
      {{-80, 359, 1}, true},
      {{0, 180, 0}, true},
      {{45, 0, 170}, true},
      {{120, 0, 0}, false},  // comes back as (60, 180, 180)
      {{200, 30, 10}, false},
      // Near and at the gimbal lock.
      {{89.0f, 30, 40}, true},
      {{89.8f, 153, 184}, false},
      {{89.9f, 30, 170}, false},
      {{89.99f, 123, 45}, false},
      {{89.999f, 0, 253}, false},
      {{90, 30, 0}, false},
      {{90, 30, 40}, false},
      {{-90, 10, 20}, false},
      {{270, 200, 40}, false},
      {{-89.9f, 200, 170}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")");
    Quat q = Quat::Euler(c.euler);
    Vec3 back = q.eulerAngles();
    for (int i = 0; i < 3; ++i) {
      // Each angle comes back in 0 to 360, with 360 itself excluded, so -45 is read as 315.
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    EXPECT_TRUE(SameRotation(Quat::Euler(back), q, 2e-5f));
    if (c.sameAngles) {
      // DeltaAngle compares across the wrap: 315 against -45 is a difference of 0.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(back[i], c.euler[i]), 0.0f, 1e-3f) << i;
    }
  }
}

TEST(QuatEulerTest, GimbalLockFoldsZIntoY) {
  // With x at 90 the y and z turns share one axis and only their difference counts. z is reported
  // as 0, and y carries 30 - 40 = -10, read as 350.
  Vec3 e = Quat::Euler(90, 30, 40).eulerAngles();
  EXPECT_NEAR(e.x, 90.0f, 1e-3f);
  EXPECT_NEAR(e.z, 0.0f, 1e-3f);
  EXPECT_NEAR(Mathf::DeltaAngle(e.y, 350.0f), 0.0f, 1e-3f);  // y - z at x = +90
}

// --- look and from-to rotations ------------------------------------------------------------------

TEST(QuatLookTest, LookRotationPointsForwardAndKeepsUpUpright) {
  // Not all have length 1, hence normalized() in the checks. None is vertical, so up has an upward
  // part and right can stay level.
  const Vec3 dirs[] = {Vec3::forward(), Vec3::right(), Vec3::back(), {1, 1, 0}, {0, -1, 1}, {-3, 0.5f, 2}};
  for (Vec3 d : dirs) {
    SCOPED_TRACE(testing::Message() << "(" << d.x << ", " << d.y << ", " << d.z << ")");
    Quat q = Quat::LookRotation(d);
    EXPECT_TRUE(Near(q * Vec3::forward(), d.normalized()));
    Vec3 up = q * Vec3::up();
    EXPECT_GT(up.y, 0.0f);
    EXPECT_NEAR(Vec3::Dot(up, d.normalized()), 0.0f, 1e-5f);
    EXPECT_NEAR((q * Vec3::right()).y, 0.0f, 1e-5f) << "no roll";
  }
  EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::right()), Quat::Euler(0, 90, 0)));
  // Looking straight down leaves the roll open; this settles it as a plain pitch of 90 with no
  // turn about y.
  EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::down()), Quat::Euler(90, 0, 0)));
}

TEST(QuatLookTest, LookRotationEdgeCases) {
  // Along the up vector itself: still looks that way.
  EXPECT_TRUE(Near(Quat::LookRotation(Vec3::up()) * Vec3::forward(), Vec3::up()));
  // The direction is parallel to the default up, so their cross product is zero and gives no
  // sideways axis. The length of 2 must not matter either.
  EXPECT_TRUE(Near(Quat::LookRotation({0, -2, 0}) * Vec3::forward(), Vec3::down()));
  // A zero vector has no direction to look in; the answer is no rotation.
  EXPECT_EQ(Quat::LookRotation(Vec3::zero()), Quat::identity());
  // A custom up.
  Quat q = Quat::LookRotation(Vec3::forward(), Vec3::right());
  EXPECT_TRUE(Near(q * Vec3::up(), Vec3::right()));
}

TEST(QuatLookTest, FromToRotationTurnsOneDirectionOntoTheOther) {
  struct Case {
    Vec3 from, to;
  };
  // Lengths differ in some rows, as in (2, 0, 0) to (0, 0, 5): only the directions count.
  const Case cases[] = {
      {Vec3::forward(), Vec3::up()},  {Vec3::up(), Vec3::forward()}, {Vec3::right(), {1, 1, 1}},
      {{2, 0, 0}, {0, 0, 5}},         {Vec3::forward(), Vec3::forward()},
      // Opposite directions: any half turn will do.
      {Vec3::forward(), Vec3::back()}, {Vec3::up(), Vec3::down()}, {Vec3::right(), Vec3::left()},
      {{1, 2, 3}, {-1, -2, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.from.x << ", " << c.from.y << ", " << c.from.z << ") -> ("
                                    << c.to.x << ", " << c.to.y << ", " << c.to.z << ")");
    Quat q = Quat::FromToRotation(c.from, c.to);
    EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized()));
    EXPECT_NEAR(std::sqrt(Quat::Dot(q, q)), 1.0f, 1e-5f);
    // The shortest turn: its angle is the angle between the two directions.
    float turned = 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))) * kRad2Deg;
    // The arc cosine is steep near 1: a w one float step below 1 already reads as about 0.04
    // degrees, so the tolerance is 0.05. The std::min above keeps rounding past 1 from giving NaN,
    // and the absolute value treats q and -q alike.
    EXPECT_NEAR(turned, Vec3::Angle(c.from, c.to), 0.05f);
  }
  EXPECT_EQ(Quat::FromToRotation(Vec3::zero(), Vec3::up()), Quat::identity());
}

// --- interpolation ------------------------------------------------------------------------------

TEST(QuatBlendTest, RotateTowardsStepsByAtMostTheGivenAngle) {
  const Quat from = Quat::identity(), to = Quat::Euler(0, 90, 0);
  Quat step = Quat::RotateTowards(from, to, 30.0f);
  EXPECT_TRUE(SameRotation(step, Quat::Euler(0, 30, 0)));
  // A step larger than the 90 degrees left stops at the target.
  EXPECT_TRUE(SameRotation(Quat::RotateTowards(from, to, 120.0f), to));
  EXPECT_TRUE(SameRotation(Quat::RotateTowards(from, to, 0.0f), from));
  // Stepping repeatedly arrives and stays.
  Quat q = from;
  // Four steps of 25 make 100, more than the 90 needed, so the last one covers only 15.
  for (int i = 0; i < 4; ++i) q = Quat::RotateTowards(q, to, 25.0f);
  EXPECT_TRUE(SameRotation(q, to));
}

TEST(QuatBlendTest, SlerpAndLerp) {
  const Quat a = Quat::identity(), b = Quat::Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 0.5f), Quat::Euler(0, 45, 0)));
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 0.25f), Quat::Euler(0, 22.5f, 0)));
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 0.0f), a));
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 1.0f), b));
  // Clamped, unless asked otherwise.
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, -1.0f), a));
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 2.0f), b));
  // Going on past b doubles the turn of 90 to 180, where the clamped version stops at b.
  EXPECT_TRUE(SameRotation(Quat::SlerpUnclamped(a, b, 2.0f), Quat::Euler(0, 180, 0)));
  // The negated quaternion is the same rotation: the blend takes the short way either way.
  const Quat negB{-b.x, -b.y, -b.z, -b.w};
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, negB, 0.5f), Quat::Euler(0, 45, 0)));
  EXPECT_TRUE(SameRotation(Quat::Lerp(a, negB, 0.5f), Quat::Euler(0, 45, 0)));
  // Lerp is normalised; half-way between symmetric ends it agrees with Slerp.
  Quat l = Quat::Lerp(a, Quat::Euler(0, 170, 0), 0.3f);
  // Blending components gives a quaternion shorter than 1 when the ends are far apart, as at 170
  // degrees, so the result has to be scaled back to unit length.
  EXPECT_NEAR(Quat::Dot(l, l), 1.0f, 1e-5f);
  EXPECT_TRUE(SameRotation(Quat::Lerp(a, b, 0.5f), Quat::Slerp(a, b, 0.5f)));
  // Almost equal ends: no division by a vanishing sine.
  Quat c = Quat::Euler(0, 0.01f, 0);
  Quat mid = Quat::Slerp(a, c, 0.5f);
  EXPECT_TRUE(std::isfinite(mid.w));
  EXPECT_TRUE(SameRotation(mid, Quat::Euler(0, 0.005f, 0)));
}

TEST(QuatBlendTest, InverseUndoesTheRotation) {
  Quat q = Quat::Euler(20, -70, 135);
  EXPECT_TRUE(SameRotation(Quat::Inverse(q) * q, Quat::identity()));
  // The inverse must bring back a vector that is not of unit length, its length included.
  EXPECT_TRUE(Near(Quat::Inverse(q) * (q * Vec3{1, 2, 3}), {1, 2, 3}, 1e-5f));
}

// --- vectors and scalars -------------------------------------------------------------------------

TEST(VectorTest, NormalisingBelowTheEpsilonGivesZero) {
  struct Case {
    float length;
    bool unit;
  };
  // The lengths 0.000009 and 0.000011 lie on either side of the 1e-5 limit below which a vector
  // counts as zero.
  for (Case c : {Case{0.0f, false}, Case{0.000009f, false}, Case{0.000011f, true}, Case{3.0f, true}}) {
    SCOPED_TRACE(c.length);
    // (1, -2, 2) has length 3 and (3, 4) has length 5, so dividing by these gives vectors of
    // exactly the wanted length, up to rounding.
    Vec3 v = Vec3{1, -2, 2} * (c.length / 3.0f);
    EXPECT_TRUE(Near(v.normalized(), c.unit ? Vec3{1, -2, 2} / 3.0f : Vec3::zero()));
    Vec2 w = Vec2{3, 4} * (c.length / 5.0f);
    Vec2 n = w.normalized();
    EXPECT_NEAR(n.magnitude(), c.unit ? 1.0f : 0.0f, 1e-5f);
  }
  // A quaternion too short to normalise becomes the identity, not zero, so it remains a valid
  // rotation. A zero axis is answered the same way below.
  Quat tiny{1e-7f, 0, 0, 1e-7f};
  EXPECT_EQ(tiny.normalized(), Quat::identity());
  EXPECT_EQ(Quat::AngleAxis(45, Vec3::zero()), Quat::identity());
}

TEST(MathfTest, ScalarHelpers) {
  struct Case {
    const char* name;
    float got, expected;
  };
  float velocity = 0.0f;
  // The results are computed while the table is built. From 10 to 350 is 340, taken the short way
  // as -20. LerpAngle does not wrap its result, hence 360 and not 0, and Repeat(-1, 3) is 2 where
  // fmod would give -1. InverseLerp with equal ends returns 0 instead of dividing by zero. In the
  // last row the assignment passes velocity itself, set to 100, which would carry 9.99 far past
  // 10.
  const Case cases[] = {
      {"DeltaAngle across 0", Mathf::DeltaAngle(10, 350), -20},
      {"DeltaAngle across 0 back", Mathf::DeltaAngle(350, 10), 20},
      {"DeltaAngle half turn", Mathf::DeltaAngle(0, 180), 180},
      {"DeltaAngle many turns", Mathf::DeltaAngle(0, 725), 5},
      {"LerpAngle short way", Mathf::LerpAngle(350, 10, 0.5f), 360},
      {"Repeat negative", Mathf::Repeat(-1, 3), 2},
      {"Repeat above", Mathf::Repeat(7, 3), 1},
      {"PingPong rising", Mathf::PingPong(1.5f, 3), 1.5f},
      {"PingPong falling", Mathf::PingPong(4, 3), 2},
      {"InverseLerp equal ends", Mathf::InverseLerp(2, 2, 5), 0},
      {"InverseLerp clamped", Mathf::InverseLerp(0, 10, 15), 1},
      {"InverseLerp reversed", Mathf::InverseLerp(10, 0, 2.5f), 0.75f},
      {"Lerp clamped", Mathf::Lerp(0, 10, 2), 10},
      {"LerpUnclamped", Mathf::LerpUnclamped(0, 10, 2), 20},
      {"MoveTowards step", Mathf::MoveTowards(0, 10, 3), 3},
      {"MoveTowards arrives", Mathf::MoveTowards(9, 10, 3), 10},
      {"MoveTowards down", Mathf::MoveTowards(0, -10, 4), -4},
      {"SmoothStep middle", Mathf::SmoothStep(2, 4, 0.5f), 3},
      {"SmoothDamp does not pass the target", Mathf::SmoothDamp(9.99f, 10, velocity = 100, 0.3f, 0.1f), 10},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-4f) << c.name;
}

TEST(MathfTest, SmoothDampSettlesOnTheTarget) {
  float x = 0.0f, velocity = 0.0f;
  float highest = 0.0f;
  for (int i = 0; i < 300; ++i) {
    // Position and velocity are both fed back in, so velocity must live across the steps. 300
    // steps of 1/60 s are 5 s, 25 times the smoothing time of 0.2 s.
    x = Mathf::SmoothDamp(x, 5.0f, velocity, 0.2f, 1.0f / 60.0f);
    // The peak is kept because an overshoot on the way would no longer show in the settled value.
    highest = std::max(highest, x);
  }
  EXPECT_NEAR(x, 5.0f, 1e-3f);
  EXPECT_LE(highest, 5.0f + 1e-4f) << "critically damped: no overshoot";
}

}  // namespace
}  // namespace cr::test
