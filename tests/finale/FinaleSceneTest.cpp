#include <gtest/gtest.h>

#include "FinaleFixture.h"
#include "camera/CamFollow.h"
#include "destructibles/OptimizerScript.h"
#include "player/GameControl.h"

namespace cr::test {
namespace {

class FinaleSceneTest : public FinaleFixture {
 protected:
  // What arriving at the punch position big enough does: the walk to it is the contacts' work, so
  // the player is put there and made ready as the arrival would.
  void ArriveReady() {
    PlayerMovement& p = *Player();
    p.SetSize(Level()->tresholdPlayerSize + 2.0f, 0.01f);
    RunSeconds(0.1f);
    p.transform()->SetPosition(Level()->_punchPosition->position());
    p.currentState = moveState::punchReady;
    p.StopRB();
    Level()->SetCameraToPunch(1);
    Robot()->ActivateRobotPunch();
    Anim()->SetPunchIdle();
  }
};

// From the punch position to the win: scripted taps fill the slider, the punch throws the robot
// down the street past the end markers, and once it has slowed down the level is won.
TEST_F(FinaleSceneTest, TapsChargeThePunchTheRobotFliesAndTheLevelIsWon) {
  Play();
  ArriveReady();
  const float robotZ = Robot()->hitRb->transform()->position().z;
  Tick(1);  // the first physics step in punch-ready starts the minigame
  PunchMinigame& m = *Minigame();
  ASSERT_TRUE(m.isPunchStarted);
  EXPECT_TRUE(Robot()->robotAnimator->IsInState("Fight"));
  // A tap every tenth frame through the minigame's eight seconds.
  int frames = 0;
  while (m.isPunchStarted && frames < 1000) {
    if (frames % 10 == 0) Input::Tap({540, 900});
    Tick(1);
    ++frames;
  }
  EXPECT_NEAR(frames / 60.0f, 8.0f, 0.05f);
  EXPECT_GT(m.currentScore, 95.0f);
  EXPECT_EQ(LoseEvents(), 0);
  // The punch, the flight and the win.
  float furthest = robotZ;
  for (int i = 0; i < 60 * 30 && GameManager::CanPlay; ++i) {
    Tick(1);
    furthest = std::max(furthest, Robot()->hitRb->transform()->position().z);
  }
  EXPECT_FALSE(GameManager::CanPlay);
  EXPECT_TRUE(Robot()->isHit);
  EXPECT_LT(Robot()->hitRb->velocity().magnitude(), GameControl::I()->winGameRobotVelocityTreshold);
  EXPECT_EQ(LevelManager::LevelCount, 1);  // the win was counted
  EXPECT_GT(furthest, robotZ + 15.0f);
  EXPECT_GE(Level()->currentEndIndex, 1);
  EXPECT_TRUE(Level()->endTransforms[0]->GetChild(0)->gameObject()->activeSelf());
  RunSeconds(10.0f);
  EXPECT_TRUE(Showing("Win"));
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_EQ(LoseEvents(), 0);
}

}  // namespace
}  // namespace cr::test
