#pragma once
// The shipped scene with its first level in play, and handles on the level's player and robot, for
// the level-end tests: the minigame, the robot, the punch and the level end routine.

#include <filesystem>
#include <fstream>
#include <string>

#include "core/GameSceneFixture.h"
#include "finale/PunchMinigame.h"
#include "finale/Robot.h"
#include "platform/kinds/Animator.h"
#include "platform/time/Time.h"
#include "player/PlayerAnimation.h"
#include "player/PlayerMovement.h"

namespace cr::test {

class FinaleFixture : public GameSceneFixture {
 protected:
  FinaleFixture() {
    Time::timeScale = 1.0f;
    Time::fixedDeltaTime = 0.02f;
  }
  ~FinaleFixture() override {
    Time::timeScale = 1.0f;
    Time::fixedDeltaTime = 0.02f;
  }

  // Start-up, then the start control: the level is in play.
  void Play() {
    ASSERT_TRUE(loaded_);
    Tick(2);
    ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
    Tick(1);
    ASSERT_TRUE(GameManager::CanPlay);
    ASSERT_NE(Robot(), nullptr);
    ASSERT_NE(Player(), nullptr);
  }
  cr::Robot* Robot() const { return Level()->enemyRobot.get(); }
  PlayerMovement* Player() const { return Level()->currentPlayer.get(); }
  PlayerAnimation* Anim() const { return Player()->anim.get(); }
  PunchMinigame* Minigame() const { return PunchMinigame::I(); }
  float SliderFill() const { return Find("PunchSlider/Fill")->GetComponent<Image>()->fillAmount(); }
  bool SliderShown() const { return Find("PunchSlider")->activeSelf(); }

  // Lose events sent so far (the progression service records every one).
  int LoseEvents() const {
    std::ifstream in(data_.path() / "analytics" / "progression.jsonl");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find("\"Fail\"") != std::string::npos ? 1 : 0;
    return n;
  }
};

}  // namespace cr::test
