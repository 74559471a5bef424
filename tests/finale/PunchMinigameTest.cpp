#include <gtest/gtest.h>

#include "FinaleFixture.h"
#include "finale/LaserScript.h"
#include "player/GameControl.h"

namespace cr::test {
namespace {

constexpr Vec2 kMiddle{540, 900};

class PunchMinigameTest : public FinaleFixture {
 protected:
  GameControl& Tuning() { return *GameControl::I(); }
};

TEST_F(PunchMinigameTest, FirstDrainStepRunsInsideStartAndTheSliderShowsIt) {
  Play();
  PunchMinigame& m = *Minigame();
  EXPECT_FLOAT_EQ(m.currentScore, 40.0f);
  EXPECT_FALSE(SliderShown());
  m.StartPunching();
  const float drained = 40.0f - 5.0f * Time::deltaTime;
  EXPECT_LT(m.currentScore, 40.0f);
  EXPECT_FLOAT_EQ(m.currentScore, drained);
  EXPECT_TRUE(SliderShown());
  EXPECT_FLOAT_EQ(SliderFill(), drained / 100.0f);
  EXPECT_TRUE(m.isPunchStarted);
}

TEST_F(PunchMinigameTest, OnlyTheFirstFingersWentDownFrameCounts) {
  Play();
  Tuning().minigameLosePerSecond = 0.5f;  // slow drain, so each tap shows as +3
  PunchMinigame& m = *Minigame();
  m.StartPunching();
  auto gainOver = [&](int frames) {
    const float before = m.currentScore;
    Tick(frames);
    return m.currentScore - before;
  };
  // Before the minigame runs nothing counts; here it does: a press counts once however long it is held.
  Input::Down(0, kMiddle);
  EXPECT_NEAR(gainOver(1), 3.0f, 0.1f);
  EXPECT_LT(gainOver(10), 0.0f);
  // A second finger tapping while the first is held does not count.
  Input::Tap(kMiddle, 1);
  EXPECT_LT(gainOver(3), 0.0f);
  Input::Up(0, kMiddle);
  Tick(3);
  Input::Tap(kMiddle, 0);
  EXPECT_NEAR(gainOver(1), 3.0f, 0.1f);
}

TEST_F(PunchMinigameTest, CoolDownIsTwoHundredthsOfARealSecondEvenInSlowMotion) {
  Play();
  Tuning().minigameLosePerSecond = 0.5f;
  PunchMinigame& m = *Minigame();
  m.StartPunching();
  Time::timeScale = 0.1f;  // a scaled cool-down would last twelve frames here
  // Presses on consecutive 1/60 s frames: the second comes 0.0167 s after the first.
  int counted = 0;
  for (int i = 0; i < 6; ++i) {
    const float before = m.currentScore;
    Input::Tap(kMiddle, 0);
    Tick(1);
    counted += m.currentScore > before ? 1 : 0;
  }
  EXPECT_EQ(counted, 3);
}

TEST_F(PunchMinigameTest, TapsStopAtAHundredWithTheSliderFull) {
  Play();
  Tuning().minigameLosePerSecond = 0.5f;
  PunchMinigame& m = *Minigame();
  m.StartPunching();
  m.currentScore = 99.0f;
  Input::Tap(kMiddle, 0);
  Tick(1);
  // Clamped at 100 by the tap, then this frame's drain step.
  const float expected = 100.0f - 0.5f * Time::deltaTime;
  EXPECT_FLOAT_EQ(m.currentScore, expected);
  EXPECT_FLOAT_EQ(SliderFill(), expected / 100.0f);
  m.ChangeCurrentScore(50.0f);
  EXPECT_FLOAT_EQ(m.currentScore, 100.0f);
  EXPECT_FLOAT_EQ(SliderFill(), 1.0f);
}

// Running empty fails the level once: the laser fires, the drain ends, later taps do not
// count, and neither the punch nor the level end follow (nor a second loss from the crash).
TEST_F(PunchMinigameTest, AnEmptyScoreLasersAndFailsOnceAndEndsTheMinigame) {
  struct Case {
    const char* what;
    float losePerSecond;  // with 40 points and 8 s
  };
  for (const Case& c : {Case{"empty halfway", 10.0f}, Case{"empty in the last steps", 5.01f}}) {
    SCOPED_TRACE(c.what);
    Play();
    Tuning().minigameLosePerSecond = c.losePerSecond;
    PunchMinigame& m = *Minigame();
    m.StartPunching();
    const int losesBefore = LoseEvents();
    // Until the score is gone.
    for (int i = 0; i < 600 && m.currentScore > 0.0f; ++i) Tick(1);
    ASSERT_EQ(m.currentScore, 0.0f);
    EXPECT_FALSE(GameManager::CanPlay);
    EXPECT_FALSE(m.isPunchStarted);
    EXPECT_FALSE(m.punchLoseRoutine.running());
    Input::Tap(kMiddle, 0);
    RunSeconds(1.0f);  // the robot's laser animation reaches its firing event
    EXPECT_TRUE(Robot()->GetComponent<LaserScript>()->firing);
    EXPECT_TRUE(Player()->isDead);
    RunSeconds(5.0f);  // the crash's fail delay is over
    EXPECT_EQ(m.currentScore, 0.0f);
    EXPECT_EQ(LoseEvents(), losesBefore + 1);
    EXPECT_FALSE(Robot()->isHit);
    EXPECT_EQ(Robot()->puppet->mode(), PuppetMode::Kinematic);  // never punched
    EXPECT_FALSE(Anim()->animator->IsInState("Punch"));
    EXPECT_TRUE(Showing("Fail"));
    // The retry plays the level again from 40.
    ASSERT_NE(Tap("Fail/RetryButton"), nullptr);
    Tick(2);
    Tap("BeforeGame/StartButton");
    Tick(1);
    Minigame()->StartPunching();
    EXPECT_NEAR(Minigame()->currentScore, 40.0f, 0.5f);
    Minigame()->StopCoroutine(Minigame()->punchLoseRoutine);
    Restart();
  }
}

TEST_F(PunchMinigameTest, TimeUpWithPointsPunchesAndAnotherRunOfTheLevelGoesOnFromTheScore) {
  Play();
  PunchMinigame& m = *Minigame();
  Tuning().minigameDuration = 1.0f;
  m.StartPunching();
  RunSeconds(1.1f);
  EXPECT_FALSE(m.isPunchStarted);
  EXPECT_FALSE(SliderShown());
  const float left = m.currentScore;
  EXPECT_NEAR(left, 35.0f, 0.2f);
  Tick(1);
  EXPECT_TRUE(Anim()->animator->IsInState("Punch"));
  // A second minigame of the same level starts where the first ended.
  m.StartPunching();
  EXPECT_NEAR(m.currentScore, left, 0.2f);
}

}  // namespace
}  // namespace cr::test
