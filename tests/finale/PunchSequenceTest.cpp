#include <gtest/gtest.h>

#include "FinaleFixture.h"
#include "player/GameControl.h"

namespace cr::test {
namespace {

class PunchSequenceTest : public FinaleFixture {};

TEST(PunchForceTest, BlendsTheForceRangeByTheClampedScore) {
  struct Case {
    float score;
    float force;
  };
  const Vec2 range{40, 160};
  for (const Case& c : {Case{0, 40}, Case{100, 160}, Case{50, 100}, Case{150, 160}, Case{-20, 40}}) {
    SCOPED_TRACE(c.score);
    EXPECT_FLOAT_EQ(PlayerAnimation::PunchForce(c.score, range), c.force);
  }
}

// With the shipped tuning (latency 0.8, delay 0.8, down 2, scale 0.4, hold 1, up 2): the impact at
// 0.8 s real, the slow-down from 1.6 s, held at 0.4 with 50 physics steps per real second, and
// the time scale back to 1 in the end.
TEST_F(PunchSequenceTest, ImpactAfterTheLatencyThenTheTimeScaleDownAndBack) {
  Play();
  cr::Robot& r = *Robot();
  const GameControl& g = *GameControl::I();
  ASSERT_FLOAT_EQ(g.newTimeScale, 0.4f);
  const int childrenBefore = r.hitRb->transform()->childCount();
  Anim()->SetPunch(100.0f);
  Tick(1);
  EXPECT_TRUE(Anim()->animator->IsInState("Punch"));
  RunSeconds(0.75f);
  EXPECT_EQ(r.puppet->mode(), PuppetMode::Kinematic);
  RunSeconds(0.1f);  // 0.85 s
  EXPECT_EQ(r.puppet->mode(), PuppetMode::Active);
  EXPECT_EQ(r.hitRb->transform()->childCount(), childrenBefore + 1);  // the punch effect rides the hit body
  RunSeconds(0.7f);  // 1.55 s
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  // The slow-down lasts 2 s of scaled time; count physics steps per real second at the bottom.
  for (int i = 0; i < 600 && Time::timeScale > g.newTimeScale + 1e-4f; ++i) Tick(1);
  EXPECT_NEAR(Time::timeScale, 0.4f, 1e-4f);
  EXPECT_NEAR(Time::fixedDeltaTime, 0.008f, 1e-5f);
  int steps = 0;
  for (int i = 0; i < 60; ++i) {
    Tick(1);
    steps += engine_->fixedStepsLastFrame();
  }
  EXPECT_NEAR(steps, 50, 1);
  RunSeconds(8.0f);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_NEAR(Time::fixedDeltaTime, 0.02f, 1e-6f);
}

// The crash's fail comes failUiDelay real seconds later, slow motion or not.
TEST_F(PunchSequenceTest, TheCrashFailsAfterTheDelayInRealSeconds) {
  Play();
  Time::timeScale = 0.25f;
  Player()->Crash();
  EXPECT_TRUE(Anim()->animator->IsInState("SweepFall"));
  RunSeconds(GameControl::I()->failUiDelay - 0.1f);
  EXPECT_TRUE(GameManager::CanPlay);
  RunSeconds(0.15f);
  EXPECT_FALSE(GameManager::CanPlay);
  EXPECT_EQ(LoseEvents(), 1);
}

TEST_F(PunchSequenceTest, FacingFollowsTheWallOrTheMotionUntilThePunch) {
  Play();
  PlayerAnimation& a = *Anim();
  PlayerMovement& p = *Player();
  Transform& body = *a.playerBody;
  GameManager::CanPlay = false;  // the controller leaves the velocity alone
  Tick(1);
  // Moving right: the body looks along the motion, not up.
  p.rb->SetVelocity({5, 3, 0});
  Tick(1);
  EXPECT_NEAR(Vec3::Dot(body.forward(), Vec3::right()), 1.0f, 1e-4f);
  // At rest it keeps that facing.
  p.rb->SetVelocity(Vec3::zero());
  Tick(1);
  EXPECT_NEAR(Vec3::Dot(body.forward(), Vec3::right()), 1.0f, 1e-4f);
  // A front-wall climb faces the wall.
  p.currentState = moveState::climb;
  p.climbDirection = 0;
  p.wallNormal = Vec3::back();
  a.SetClimb();
  EXPECT_TRUE(a.isClimbing);
  Tick(1);
  EXPECT_NEAR(Vec3::Dot(body.forward(), Vec3::forward()), 1.0f, 1e-4f);
  // A climb on a right-hand wall mirrors the body and faces along the motion.
  p.climbDirection = 1;
  a.SetClimb();
  EXPECT_FLOAT_EQ(body.localScale().x, -a.xScale);
  EXPECT_EQ(a.animator->GetInteger("climbDirection"), 1);
  p.rb->SetVelocity({0, 0, -4});
  Tick(1);
  EXPECT_NEAR(Vec3::Dot(body.forward(), Vec3::back()), 1.0f, 1e-4f);
  // The state tests fail, yet the climbing flag follows the call.
  p.currentState = moveState::run;
  a.SetJump();
  EXPECT_FALSE(a.isClimbing);
  a.SetClimb();
  EXPECT_TRUE(a.isClimbing);
  EXPECT_FLOAT_EQ(body.localScale().x, -a.xScale);  // no climb state: the mirror stays
  // Ready to punch: unmirrored, facing forward, and it no longer turns.
  a.SetPunchIdle();
  EXPECT_FLOAT_EQ(body.localScale().x, a.xScale);
  a.isClimbing = false;
  p.rb->SetVelocity({-6, 0, 0});
  Tick(2);
  EXPECT_NEAR(Vec3::Dot(body.forward(), Vec3::forward()), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace cr::test
