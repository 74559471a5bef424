/*
 * Checks how the engine turns real frame lengths into scaled time and fixed physics steps. A Clock
 * component records what the shared Time values say inside FixedUpdate and Update, and the tests
 * set the scale or step length, run frames and compare records and totals. Because those values
 * are global and kept between ticks, the cases that need a clean start build their own Scene and
 * Engine.
 */
#include "platform/time/Time.h"

#include <gtest/gtest.h>

#include <vector>

#include "SceneFixture.h"

namespace cr::test {
namespace {

// Records what the clock says inside its hooks.
class Clock : public Component {
 public:
  int fixedSteps = 0;
  std::vector<float> fixedDeltas;
  std::vector<bool> fixedFlags;
  // These start at values that a correct Update overwrites, so an Update that never ran would fail
  // the checks.
  float updateDelta = -1.0f;
  bool updateInFixedStep = true;
  void FixedUpdate() override {
    ++fixedSteps;
    fixedDeltas.push_back(Time::deltaTime);
    fixedFlags.push_back(Time::inFixedTimeStep);
  }
  void Update() override {
    updateDelta = Time::deltaTime;
    updateInFixedStep = Time::inFixedTimeStep;
  }
};

class TimeTest : public SceneFixture {
 protected:
  Clock* clock = Create("clock")->AddComponent<Clock>();
};

TEST(TimeStepsTest, PhysicsStepsPerRealSecond) {
  struct Case {
    float timeScale, fixedDeltaTime;
    int stepsPerSecond;
  };
  const Case cases[] = {
      {0.4f, 0.008f, 50},  // the punch's slow motion: the step follows the scale
      {1.0f, 0.02f, 50},   // the default
      {0.5f, 0.01f, 50},
      {1.0f, 0.01f, 100},
      {0.4f, 0.02f, 20},
      {0.0f, 0.02f, 0},
  };
  // Steps per real second are the scale divided by the step length: 0.4 / 0.008 = 50, but 0.4 /
  // 0.02 = 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << ", step " << c.fixedDeltaTime);
    Scene scene;
    Engine engine(scene);
    Clock* clock = scene.CreateObject("clock")->AddComponent<Clock>();
    Time::timeScale = c.timeScale;
    Time::fixedDeltaTime = c.fixedDeltaTime;
    engine.RunFrames(60);
    // Compared exactly, so rounding in the accumulated time must not lose or add a step over 60
    // frames.
    EXPECT_EQ(clock->fixedSteps, c.stepsPerSecond);
  }
}

TEST_F(TimeTest, DeltaTimeInsideAPhysicsStepIsTheStepLength) {
  Time::fixedDeltaTime = 0.008f;
  Time::timeScale = 0.4f;
  Tick(30);
  ASSERT_FALSE(clock->fixedDeltas.empty());
  for (float d : clock->fixedDeltas) EXPECT_EQ(d, 0.008f);
  for (bool inStep : clock->fixedFlags) EXPECT_TRUE(inStep);
  EXPECT_FLOAT_EQ(clock->updateDelta, 0.4f / 60.0f) << "back to the scaled frame time in Update";
  EXPECT_FALSE(clock->updateInFixedStep);
  EXPECT_FALSE(Time::inFixedTimeStep);
}

TEST_F(TimeTest, ClocksAdvanceByScaledAndRealTime) {
  Time::timeScale = 0.5f;
  Tick(60);
  EXPECT_NEAR(Time::time, 0.5, 1e-5);
  EXPECT_NEAR(Time::unscaledTime, 1.0, 1e-5);
  // Fixed time moves in whole steps: 25 steps of 0.02 s make the same 0.5 s.
  EXPECT_NEAR(Time::fixedTime, 0.5, 1e-5);
  EXPECT_EQ(Time::frameCount, 60);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 1.0f / 60.0f);
}

TEST_F(TimeTest, TimeScaleZeroStopsScaledTimeAndPhysics) {
  Tick(5);
  const int steps = clock->fixedSteps;
  const double scaled = Time::time;
  Time::timeScale = 0.0f;
  Tick(60);
  EXPECT_EQ(clock->fixedSteps, steps);
  EXPECT_EQ(Time::time, scaled);
  // The earlier ticks left a positive value here, so zero proves that Update still runs while
  // scaled time stands still.
  EXPECT_EQ(clock->updateDelta, 0.0f);
  EXPECT_NEAR(Time::unscaledTime, 65.0 / 60.0, 1e-5);
}

TEST_F(TimeTest, LongFrameIsCappedAndItsBacklogDropped) {
  Tick(1, 1.0f);
  EXPECT_FLOAT_EQ(clock->updateDelta, Time::maximumDeltaTime);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, Time::maximumDeltaTime);
  // A third of a second holds 16 steps of 0.02 s; at most 8 run and the rest is dropped.
  EXPECT_EQ(engine_.fixedStepsLastFrame(), Time::maxStepsPerFrame);
  Tick(1, 0.02f);
  // One 0.02 s frame gives one step. Had the dropped backlog been kept, more would run here.
  EXPECT_EQ(engine_.fixedStepsLastFrame(), 1);

  Time::timeScale = 0.5f;
  Tick(1, 2.0f);
  // Capping first gives 1/3 x 0.5 = 1/6 s. Scaling first would turn 2 s into 1 s and then cap it
  // at 1/3 s.
  EXPECT_FLOAT_EQ(clock->updateDelta, Time::maximumDeltaTime * 0.5f) << "the cap applies before the scale";
}

TEST_F(TimeTest, StepThatFollowsATweenedScaleKeepsFiftyStepsPerSecond) {
  // The slow motion lowers the scale every frame and sets the step to scale x 0.02.
  int frame = 0;
  int stepsWhileSlowing = 0;
  for (; frame < 180; ++frame) {
    // At frame 60 the scale is 1 - 0.6 x 0.5 = 0.7 and the step 0.014, so their ratio is still 50.
    Time::timeScale = 1.0f - 0.6f * std::min(1.0f, frame / 120.0f);
    Time::fixedDeltaTime = Time::timeScale * 0.02f;
    const int before = clock->fixedSteps;
    Tick(1);
    if (frame >= 60 && frame < 120) stepsWhileSlowing += clock->fixedSteps - before;
  }
  // Time left over from one frame is measured against a different step length in the next, which
  // can move a step across the edge of the counted second.
  EXPECT_NEAR(stepsWhileSlowing, 50, 1);
  EXPECT_NEAR(clock->fixedSteps, 150, 1);
}

}  // namespace
}  // namespace cr::test
