// The controller's physics step: smoothing of the run speeds, the street limit, the play flag
// and the swerve value of the previous frame, stopping and crashing.

#include <gtest/gtest.h>

#include <cmath>

#include "PlayerFixture.h"
#include "platform/base/Log.h"
#include "player/TouchHelper.h"

namespace cr {
namespace {

class PlayerMovementTest : public test::PlayerFixture {
 protected:
  // A player of size 2 with round tuning values, started (its first frame has run, no step yet).
  PlayerMovement* Runner(Vec3 at = Vec3::zero()) {
    PlayerMovement* p = SpawnPlayer(at);
    p->currentSize = 2.0f;
    p->targetSize = 2.0f;
    p->_forwardSpeed = 10.0f;
    p->forwardSpeedSmoothness = 0.25f;
    p->forwardSizeMultiplier = 0.5f;  // forward target 10 * 1.5
    p->_horizontalMaxSpeed = 5.0f;
    p->swerveMultiplier = 100.0f;
    p->horizontalSpeedSmoothness = 0.5f;
    p->horizontalSizeMultiplier = 1.0f;  // sideways limit 5 * 2
    GameManager::CanPlay = false;
    Step();  // Start, and a step that does nothing
    return p;
  }
};

TEST_F(PlayerMovementTest, RunSpeedsCloseAFixedShareOfTheGapEveryStep) {
  PlayerMovement* p = Runner();
  GameManager::CanPlay = true;
  control_->swerveOut = 1.0f;  // saturates: 100 per unit against a limit of 5
  float forward = 0.0f, sideways = 0.0f;
  for (int n = 1; n <= 40; ++n) {
    Step();
    forward += (15.0f - forward) * 0.25f;
    sideways += (10.0f - sideways) * 0.5f;
    ASSERT_NEAR(p->currentForwardSpeed, forward, 1e-4f) << "step " << n;
    ASSERT_NEAR(p->currentHorizontalSpeed, sideways, 1e-4f) << "step " << n;
    ASSERT_LE(p->currentHorizontalSpeed, 10.0f);  // approaches, never overshoots
    Vec3 v = p->rb->velocity();
    ASSERT_NEAR(v.z, p->currentForwardSpeed, 1e-4f);
    ASSERT_NEAR(v.x, p->currentHorizontalSpeed, 1e-4f);
  }
  control_->swerveOut = -0.02f;  // 2 per second: inside the limit, scaled by size 2
  Step();
  EXPECT_NEAR(p->currentHorizontalSpeed, sideways + (-4.0f - sideways) * 0.5f, 1e-4f);
}

TEST_F(PlayerMovementTest, ZeroSmoothingNeverChangesASpeed) {
  PlayerMovement* p = Runner();
  p->forwardSpeedSmoothness = 0.0f;
  p->horizontalSpeedSmoothness = 0.0f;
  p->currentForwardSpeed = 3.0f;
  GameManager::CanPlay = true;
  control_->swerveOut = 1.0f;
  Step(5);
  EXPECT_FLOAT_EQ(p->currentForwardSpeed, 3.0f);
  EXPECT_FLOAT_EQ(p->currentHorizontalSpeed, 0.0f);
}

TEST_F(PlayerMovementTest, TheStreetLimitStopsOnlyMotionFurtherOut) {
  struct Case {
    float x;
    float swerve;
    int sign;  // of the velocity's x after the step
  };
  const Case cases[] = {
      {15.0f, 1.0f, 0},  {15.0f, -1.0f, -1}, {-15.0f, -1.0f, 0}, {-15.0f, 1.0f, 1},
      {14.9f, 1.0f, 1},  {20.0f, 1.0f, 0},   {-20.0f, 1.0f, 1},  {0.0f, 1.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " swerve " << c.swerve);
    PlayerMovement* p = Runner({c.x, 0.0f, 0.0f});
    p->currentClimbSpeed = 2.0f;  // vertical motion the limit must keep
    GameManager::CanPlay = true;
    control_->swerveOut = c.swerve;
    Step();
    Vec3 v = p->rb->velocity();
    EXPECT_EQ((v.x > 0.0f) - (v.x < 0.0f), c.sign) << v.x;
    EXPECT_NEAR(v.y, 2.0f, 1e-4f);
    EXPECT_NEAR(v.z, p->currentForwardSpeed, 1e-4f);
    // The position is never pulled back in.
    if (c.sign == 0) {
      EXPECT_NEAR(p->transform()->position().x, c.x, 1e-4f);
    }
    pool_->ResetObjects();
    scene().DestroyImmediate(p->gameObject());
  }
}

TEST_F(PlayerMovementTest, NoVelocityIsSetWithoutPlayOrAfterACrash) {
  PlayerMovement* idle = Runner({-5, 0, 0});
  PlayerMovement* crashed = Runner({5, 0, 0});
  idle->rb->SetVelocity({1, 0, 3});
  GameManager::CanPlay = true;
  crashed->Crash();
  EXPECT_TRUE(crashed->isDead);
  EXPECT_EQ(crashed->rb->velocity(), Vec3::zero());
  crashed->rb->SetUseGravity(true);
  GameManager::CanPlay = false;
  Step(10);
  EXPECT_EQ(idle->rb->velocity(), (Vec3{1, 0, 3}));
  EXPECT_EQ(idle->currentForwardSpeed, 0.0f);
  GameManager::CanPlay = true;
  Step(10);
  // Dead: physics alone moves the body, so it falls.
  EXPECT_LT(crashed->rb->velocity().y, -1.0f);
  EXPECT_EQ(crashed->currentForwardSpeed, 0.0f);
}

TEST_F(PlayerMovementTest, StepsSteerWithTheSwerveValueOfThePreviousFrame) {
  PlayerMovement* p = Runner();
  Screen::width = 1080;
  GameManager::CanPlay = true;
  SetTouch(0, {1079, 500}, true);
  Step();  // went down: the vector is unchanged
  SetTouch(0, {1079, 500}, true);
  Step();  // this frame's step ran before the swerve value was computed
  EXPECT_FLOAT_EQ(p->currentHorizontalSpeed, 0.0f);
  EXPECT_GT(control_->swerveOut, 0.99f);
  Step();
  EXPECT_GT(p->currentHorizontalSpeed, 0.0f);
}

TEST_F(PlayerMovementTest, StopRBZeroesEverySpeedAndTheBody) {
  PlayerMovement* p = Runner();
  GameManager::CanPlay = true;
  control_->swerveOut = 1.0f;
  Step(5);
  p->buildingMovementSpeed = {0, 1, 0};
  p->StopRB();
  EXPECT_EQ(p->currentForwardSpeed, 0.0f);
  EXPECT_EQ(p->currentHorizontalSpeed, 0.0f);
  EXPECT_EQ(p->currentClimbSpeed, 0.0f);
  EXPECT_EQ(p->buildingMovementSpeed, Vec3::zero());
  EXPECT_EQ(p->rb->velocity(), Vec3::zero());
  EXPECT_FALSE(p->isDead);
}

TEST_F(PlayerMovementTest, StartUpSetsAxesStateAndWallThreshold) {
  PlayerMovement* p = SpawnPlayer();
  p->maxWallSlope = 0.75f;
  p->horizontalVector = Vec3::up();
  Step();
  EXPECT_EQ(p->currentState, moveState::run);
  EXPECT_EQ(p->horizontalVector, Vec3::right());
  EXPECT_EQ(p->forwardVector, Vec3::forward());
  EXPECT_EQ(p->climbVector, Vec3::up());
  EXPECT_FLOAT_EQ(p->minWallNormal, 0.8f);  // 1 / sqrt(1 + 0.75^2)
  EXPECT_EQ(p->groundMask.value, 1u << 6);  // "Ground"
  EXPECT_EQ(p->control.get(), control_);
  EXPECT_EQ(PlayerMovement::Instance(), p);
}

TEST_F(PlayerMovementTest, MissingReferencesAreReportedByNameAndTheGameGoesOn) {
  scene().DestroyImmediate(CamFollow::I()->gameObject());
  LogCapture log;
  PlayerMovement* p = SpawnPlayer();
  EXPECT_TRUE(log.Contains("exception in PlayerMovement.Awake on \"Player\": CamFollow is missing", LogLevel::Error));
  p->rb.reset();
  GameManager::CanPlay = true;
  Step(2);
  EXPECT_TRUE(log.Contains("exception in PlayerMovement.FixedUpdate on \"Player\": PlayerMovement.rb is not set",
                           LogLevel::Error));
  // The start-up ran regardless, and the frame goes on past the failing step.
  EXPECT_EQ(p->control.get(), control_);
  EXPECT_GT(p->currentForwardSpeed, 0.0f);
}

}  // namespace
}  // namespace cr
