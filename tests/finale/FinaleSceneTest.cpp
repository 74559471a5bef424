#include <gtest/gtest.h>

#include <vector>

#include "FinaleFixture.h"
#include "camera/CamFollow.h"
#include "city/BuildingScript.h"
#include "city/Destruction.h"
#include "finale/LaserScript.h"
#include "platform/physics/Collision.h"
#include "destructibles/OptimizerScript.h"
#include "player/GameControl.h"

namespace cr::test {
namespace {

// Beside a floor: the robot's contacts faster than the floor's velocityToBreak while the floor can
// break (a balcony's may not be breakable yet), each of which the floors' rule pays one coin for.
class RobotContactCounter : public Component {
 public:
  void OnCollisionEnter(const Collision& c) override {
    const Destruction* floor = GetComponent<Destruction>();
    const bool canBreak = (floor->breakOnCollision && floor->isBreakable) || floor->isRobotTest;
    if (canBreak && c.gameObject && c.gameObject->CompareTag("Robot") && c.relativeVelocity.magnitude() > floor->velocityToBreak)
      ++hardContacts;
  }
  static inline int hardContacts = 0;
};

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

// The end of the first shipped street from the start control: the player, given its size at the
// start, runs there by itself and walks to the punch position. Too small, it is lasered.
TEST_F(FinaleSceneTest, FromTheStartTapAPlayerTooSmallIsLaseredAndFailsOnce) {
  Play();
  PlayerMovement& p = *Player();
  p.SetSize(Level()->tresholdPlayerSize - 1.5f, 0.01f);
  LaserScript& laser = *Robot()->GetComponent<LaserScript>();
  bool fired = false, reached = false;
  for (int n = 0; n < 60 * 100 && GameManager::CanPlay; ++n) {
    Tick(1);
    fired = fired || laser.firing;
    reached = reached || p.currentState == moveState::punchReady || p.currentState == moveState::goToPunch;
  }
  EXPECT_TRUE(reached) << "never came to the robot";
  EXPECT_TRUE(fired);
  EXPECT_FALSE(GameManager::CanPlay);
  EXPECT_EQ(LoseEvents(), 1);
  EXPECT_FALSE(Minigame()->isPunchStarted);
  EXPECT_FALSE(Robot()->isHit);
  EXPECT_EQ(Level()->thisLevelCoin, 0);
}

// Big enough, it charges the punch under scripted taps; the thrown robot tears through the end
// buildings, the level pays a coin for every floor the robot itself broke, and the level is won.
// The flight must not hang on a lucky bounce: every steady tap rhythm of a keen player smashes them.
class FinaleTapRhythmTest : public FinaleSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(FinaleTapRhythmTest, FromTheStartTapTheRobotSmashesTheEndBuildingsAndPaysForTheirFloors) {
  const int tapEvery = GetParam();
  Play();
  PlayerMovement& p = *Player();
  p.SetSize(Level()->tresholdPlayerSize + 2.0f, 0.01f);
  std::vector<BuildingScript*> ends;
  for (GameObject* go : scene_->objects())
    if (go && go->name() == "EndBuilding") {
      ends.push_back(go->GetComponent<BuildingScript>());
      for (Destruction* d : go->GetComponentsInChildren<Destruction>()) d->gameObject()->AddComponent<RobotContactCounter>();
    }
  ASSERT_FALSE(ends.empty()) << "the street has no buildings after the punch position";
  RobotContactCounter::hardContacts = 0;
  for (int n = 0; n < 60 * 90 && GameManager::CanPlay && p.currentState != moveState::punchReady; ++n) Tick(1);
  ASSERT_EQ(p.currentState, moveState::punchReady) << "never reached the punch position";
  Tick(1);
  PunchMinigame& m = *Minigame();
  ASSERT_TRUE(m.isPunchStarted);
  for (int n = 0; m.isPunchStarted && n < 1000; ++n) {
    if (n % tapEvery == 0) Input::Tap({540, 900});
    Tick(1);
  }
  EXPECT_GT(m.currentScore, 95.0f);
  for (int n = 0; n < 60 * 30 && GameManager::CanPlay; ++n) Tick(1);
  EXPECT_FALSE(GameManager::CanPlay);
  EXPECT_TRUE(Robot()->isHit);
  EXPECT_EQ(LevelManager::LevelCount, 1) << "the level was not won";
  EXPECT_EQ(LoseEvents(), 0);
  int destroyed = 0;
  for (BuildingScript* b : ends) destroyed += b->isDestroyed ? 1 : 0;
  EXPECT_GE(destroyed, 2) << "the robot should smash its way through more than one building";
  EXPECT_GT(RobotContactCounter::hardContacts, 0);
  EXPECT_EQ(Level()->thisLevelCoin, RobotContactCounter::hardContacts * GameControl::I()->destroyBuildingCoinGain);
}

// A tap every 7 to 13 frames: from frantic to just keeping the slider full.
INSTANTIATE_TEST_SUITE_P(TapEveryFrames, FinaleTapRhythmTest, ::testing::Range(7, 14));

}  // namespace
}  // namespace cr::test
