#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/GameSceneFixture.h"
#include "platform/time/Time.h"
#include "player/PlayerAnimation.h"
#include "player/PlayerMovement.h"

namespace cr::test {
namespace {

class GameFlowTest : public GameSceneFixture {};

TEST_F(GameFlowTest, WinContinueLoadsTheNextLevelAndARestartReadsTheStoreBack) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  // Start-up: before-game, first level of an empty store, coins untouched.
  EXPECT_TRUE(Showing("BeforeGame"));
  EXPECT_FALSE(GameManager::CanPlay);
  EXPECT_EQ(LevelManager::LevelCount, 0);
  EXPECT_EQ(LevelName(), "Street01");  // counter 0 plays entry 1
  EXPECT_EQ(Find("LevelText")->GetComponent<TextLabel>()->text, "LEVEL 1");
  EXPECT_EQ(Settings::GetInt("totalCoin", -1), 0);
  EXPECT_FALSE(Settings::HasKey("Level"));

  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  EXPECT_TRUE(GameManager::CanPlay);
  Tick(2);
  EXPECT_TRUE(Showing("InGame"));
  EXPECT_FALSE(Showing("BeforeGame"));

  // A win with 7 coins collected in the level.
  Ref<LevelScript> won = Level();
  won->thisLevelCoin = 7;
  GameManager::I()->WinGame();
  EXPECT_FALSE(GameManager::CanPlay);
  EXPECT_EQ(LevelManager::LevelCount, 1);
  EXPECT_EQ(Settings::GetInt("Level"), 1);
  RunSeconds(1.6f);  // the win screen's delay
  ASSERT_TRUE(Showing("Win"));
  EXPECT_EQ(Find("Win/CoinsGained")->GetComponent<TextLabel>()->text, "7");
  EXPECT_EQ(Find("LevelText")->GetComponent<TextLabel>()->text, "LEVEL 1");

  // Continue: the coins join the total once, the next level replaces the old one.
  ASSERT_NE(Tap("Win/ContinueButton"), nullptr);
  EXPECT_EQ(Settings::GetInt("totalCoin"), 7);
  EXPECT_EQ(Find("CoinCounter/CoinText")->GetComponent<TextLabel>()->text, "7");
  EXPECT_EQ(LevelName(), "Street02");
  Tick(2);
  EXPECT_FALSE(won);  // the old root is gone
  EXPECT_TRUE(Showing("BeforeGame"));
  EXPECT_EQ(Find("LevelText")->GetComponent<TextLabel>()->text, "LEVEL 2");
  EXPECT_TRUE(Find("ProgressBar/Checks/Check1")->activeSelf());
  EXPECT_TRUE(Find("ProgressBar/Currents/Current2")->activeSelf());

  Restart();
  ASSERT_TRUE(loaded_);
  Tick(2);
  EXPECT_EQ(LevelManager::LevelCount, 1);
  EXPECT_EQ(UIManager::Instance()->totalCoin, 7);
  EXPECT_EQ(LevelName(), "Street02");
  EXPECT_EQ(Find("LevelText")->GetComponent<TextLabel>()->text, "LEVEL 2");
}

TEST_F(GameFlowTest, AFailReplaysTheLevelAndAddsNoCoinsTwice) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  Tap("BeforeGame/StartButton");
  Level()->thisLevelCoin = 4;
  GameManager::I()->WinGame();
  RunSeconds(1.6f);
  Tap("Win/ContinueButton");
  ASSERT_EQ(Settings::GetInt("totalCoin"), 4);
  Tick(2);

  // Play the next level and lose it.
  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  const std::string played = LevelName();
  GameManager::I()->Fail();
  EXPECT_FALSE(GameManager::CanPlay);
  RunSeconds(1.1f);
  ASSERT_TRUE(Showing("Fail"));
  EXPECT_EQ(LevelManager::LevelCount, 1);
  ASSERT_NE(Tap("Fail/RetryButton"), nullptr);
  // The same level again; the last win's coins are not added a second time.
  EXPECT_EQ(LevelName(), played);
  EXPECT_EQ(Settings::GetInt("totalCoin"), 4);
  EXPECT_EQ(Settings::GetInt("Level"), 1);
}

int ProgressionEvents(const std::filesystem::path& data, const char* status) {
  std::ifstream in(data / "analytics" / "progression.jsonl");
  const std::string wanted = std::string("\"status\":\"") + status + "\"";
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(wanted) != std::string::npos ? 1 : 0;
  return n;
}

// A screen's controls answer until the screen hides a frame later: a double tap starts the level
// once and builds the next level once.
TEST_F(GameFlowTest, ADoubleTapOnStartOrContinueActsOnce) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  Tap("BeforeGame/StartButton");
  Tick(1);
  Tap("BeforeGame/StartButton");
  Tick(2);
  EXPECT_EQ(ProgressionEvents(data_.path(), "Start"), 1);
  EXPECT_TRUE(GameManager::CanPlay);

  Level()->thisLevelCoin = 2;
  GameManager::I()->WinGame();
  RunSeconds(1.6f);
  ASSERT_NE(Tap("Win/ContinueButton"), nullptr);
  Ref<LevelScript> next = Level();
  Tap("Win/ContinueButton");
  EXPECT_EQ(Level(), next.get());
  Tick(2);
  EXPECT_EQ(Level(), next.get());
  EXPECT_EQ(LevelName(), "Street02");
  EXPECT_EQ(Settings::GetInt("totalCoin"), 2);

  // A level lost and retried is built anew once per retry.
  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  GameManager::I()->Fail();
  RunSeconds(1.1f);
  ASSERT_NE(Tap("Fail/RetryButton"), nullptr);
  EXPECT_NE(Level(), next.get());
  EXPECT_EQ(LevelName(), "Street02");
  EXPECT_EQ(ProgressionEvents(data_.path(), "Start"), 2);
}

// The counter is stored at the win; the coins must be too, or a game closed on the win screen
// comes back on the next level without them.
TEST_F(GameFlowTest, AGameClosedOnTheWinScreenKeepsTheWonLevelsCoins) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  Tap("BeforeGame/StartButton");
  Level()->thisLevelCoin = 5;
  GameManager::I()->WinGame();
  GameManager::I()->WinGame();  // a second win call repeats the screen, not the coins
  RunSeconds(1.6f);
  ASSERT_TRUE(Showing("Win"));
  // The total shown changes only on continue.
  EXPECT_EQ(UIManager::Instance()->totalCoin, 0);
  EXPECT_EQ(Find("CoinCounter/CoinText")->GetComponent<TextLabel>()->text, "0");

  Restart();
  ASSERT_TRUE(loaded_);
  Tick(2);
  EXPECT_EQ(UIManager::Instance()->totalCoin, 5);
  EXPECT_EQ(Settings::GetInt("totalCoin"), 5);
  EXPECT_EQ(Find("CoinCounter/CoinText")->GetComponent<TextLabel>()->text, "5");

  // The next win and continue add that level's coins once.
  Tap("BeforeGame/StartButton");
  Level()->thisLevelCoin = 3;
  GameManager::I()->WinGame();
  RunSeconds(1.6f);
  ASSERT_NE(Tap("Win/ContinueButton"), nullptr);
  EXPECT_EQ(Settings::GetInt("totalCoin"), 8);
  EXPECT_EQ(Find("CoinCounter/CoinText")->GetComponent<TextLabel>()->text, "8");
}

// The punch slows time down and brings it back with tweens of nobody's; a quick continue on the
// win screen starts the next level before they are done, and that level must not play slowed.
TEST_F(GameFlowTest, ContinuingDuringThePunchSlowMotionStartsTheNextLevelAtFullSpeed) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  Tick(1);
  Level()->currentPlayer->anim->SetPunch(100.0f);
  for (int i = 0; i < 600 && Time::timeScale > 0.5f; ++i) Tick(1);
  ASSERT_LT(Time::timeScale, 0.5f);
  GameManager::I()->WinGame();
  for (int i = 0; i < 600 && !Showing("Win"); ++i) Tick(1);
  ASSERT_TRUE(Showing("Win"));
  ASSERT_LT(Time::timeScale, 1.0f);  // still slowed when continue is pressed
  ASSERT_NE(Tap("Win/ContinueButton"), nullptr);
  Tick(2);
  ASSERT_EQ(LevelName(), "Street02");
  RunSeconds(1.0f);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.02f);
  RunSeconds(8.0f);  // and nothing left over slows it down later
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.02f);
}

TEST_F(GameFlowTest, ManagersAreFoundAgainAfterTheirObjectIsReplaced) {
  ASSERT_TRUE(loaded_);
  UIManager* first = UIManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(UIManager::Instance(), first);  // cached
  scene_->DestroyImmediate(first->gameObject());
  EXPECT_EQ(UIManager::Instance(), nullptr);
  GameObject* replacement = scene_->CreateObject("UI2");
  auto* second = replacement->AddComponent<UIManager>();
  EXPECT_EQ(UIManager::Instance(), second);
  GameManager* gm = GameManager::I();
  ASSERT_NE(gm, nullptr);
  scene_->Destroy(gm->gameObject());  // deferred: already counts as gone
  EXPECT_EQ(GameManager::I(), nullptr);
}

TEST_F(GameFlowTest, StartUpRequestsTheFrameRate) {
  EXPECT_EQ(Application::vSyncCount, 0);
  EXPECT_EQ(Application::targetFrameRate, 60);
}

}  // namespace
}  // namespace cr::test
