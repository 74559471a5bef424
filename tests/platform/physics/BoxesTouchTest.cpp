#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/ColliderState.h"

namespace cr::test {
namespace {

using physics::BoxesTouch;

btTransform Pose(btVector3 at, btVector3 axis = {0, 0, 1}, float angle = 0.0f) {
  return btTransform(btQuaternion(axis, angle), at);
}

constexpr float kQuarter = 0.78539816f;  // 45°
const float kRidge = std::sqrt(0.5f);     // a unit cube turned 45° reaches this far

TEST(BoxesTouchTest, EveryAxisSeparatesAndTouchingCountsWithinTheTolerance) {
  const btVector3 unit(0.5f, 0.5f, 0.5f);
  struct Case {
    const char* name;
    btVector3 halfB;
    btTransform a, b;
    bool touch;
  };
  // A turned about z shows a ridge along z towards +x; B turned about y shows one along y towards -x:
  // the ridges cross, and only their cross product (x) can tell a small gap between them.
  auto ridges = [&](float gap) { return Pose({2 * kRidge + gap, 0, 0}, {0, 1, 0}, kQuarter); };
  const btTransform a0 = Pose({0, 0, 0});
  const btTransform aTurned = Pose({0, 0, 0}, {0, 0, 1}, kQuarter);
  const Case cases[] = {
      {"overlapping", unit, a0, Pose({0.8f, 0.3f, 0}), true},
      {"inside the other", {0.1f, 0.1f, 0.1f}, a0, Pose({0.2f, 0, 0.1f}, {1, 1, 0}, 0.4f), true},
      {"faces apart by more than the tolerance", unit, a0, Pose({1.03f, 0, 0}), false},
      {"faces apart within the tolerance", unit, a0, Pose({1.005f, 0, 0}), true},
      {"a corner short of a face", unit, a0, Pose({0.5f + kRidge + 0.05f, 0, 0}, {0, 0, 1}, kQuarter), false},
      {"a face short of a corner", unit, a0, Pose(btVector3(1, 1, 0).normalized() * (kRidge + 0.55f), {0, 0, 1}, kQuarter),
       false},
      {"a face into a corner", unit, a0, Pose(btVector3(1, 1, 0).normalized() * (kRidge + 0.45f), {0, 0, 1}, kQuarter), true},
      {"corner into a face", unit, a0, Pose({0.5f + kRidge - 0.05f, 0, 0}, {0, 0, 1}, kQuarter), true},
      {"crossed ridges apart", unit, aTurned, ridges(0.05f), false},
      {"crossed ridges within the tolerance", unit, aTurned, ridges(0.005f), true},
      {"crossed ridges into each other", unit, aTurned, ridges(-0.05f), true},
      {"a long thin box just above", {5, 0.05f, 0.05f}, Pose({0, 0, 0}), Pose({0, 0.62f, 0}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoxesTouch(unit, c.a, c.halfB, c.b), c.touch);
    EXPECT_EQ(BoxesTouch(c.halfB, c.b, unit, c.a), c.touch);  // either order
  }
}

}  // namespace
}  // namespace cr::test
