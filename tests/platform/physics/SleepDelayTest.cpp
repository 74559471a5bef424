// A body's own sleep delay: a body at rest sleeps once it has stayed below the sleeping speeds for
// its delay; the default, and any delay longer than the world's, keep the world's two seconds.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "PhysicsFixture.h"

namespace cr::test {
namespace {

class SleepDelayTest : public PhysicsFixture {};

TEST_F(SleepDelayTest, ARestingBodySleepsAfterItsOwnDelay) {
  struct Case {
    float delay;
    bool asleepAt03, asleepAt12, asleepAt25;
  };
  // Boxes set down on the ground, side by side: at rest from the first step.
  const std::vector<Case> cases = {
      {0.0f, false, false, true}, {0.5f, false, true, true}, {1.0f, false, true, true}, {3.0f, false, false, true}};
  Ground();
  std::vector<Rigidbody*> bodies;
  for (size_t i = 0; i < cases.size(); ++i) {
    bodies.push_back(Body(Box("Crate", {3.0f * static_cast<float>(i), 0.5f, 0})));
    bodies.back()->SetSleepDelay(cases[i].delay);
  }
  auto expect = [&](bool Case::*when, const char* at) {
    for (size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(bodies[i]->IsSleeping(), cases[i].*when) << "delay " << cases[i].delay << " at " << at;
  };
  RunSeconds(0.3f);
  expect(&Case::asleepAt03, "0.3 s");
  RunSeconds(0.9f);
  expect(&Case::asleepAt12, "1.2 s");
  RunSeconds(1.3f);
  expect(&Case::asleepAt25, "2.5 s");
}

TEST_F(SleepDelayTest, AMovingBodyStaysAwakeWhateverItsDelay) {
  Ground();
  Rigidbody* slider = Body(Box("Slider", {0, 0.5f, 0}));
  slider->SetSleepDelay(0.2f);
  Tick(3);  // in the simulation from the first step on
  for (int i = 0; i < 60; ++i) {
    slider->SetVelocity({3, 0, 0});
    Tick();
    ASSERT_FALSE(slider->IsSleeping()) << "frame " << i;
  }
}

TEST_F(SleepDelayTest, NegativeOrNonFiniteDelayIsRefused) {
  Rigidbody* rb = Body(Box("Crate", {0, 0.5f, 0}));
  for (float bad : {-1.0f, std::nanf(""), INFINITY}) EXPECT_THROW(rb->SetSleepDelay(bad), std::invalid_argument) << bad;
  EXPECT_EQ(rb->sleepDelay(), 0.0f);
}

}  // namespace
}  // namespace cr::test
