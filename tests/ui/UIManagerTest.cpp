#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/data/Settings.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/time/Time.h"
#include "ui/UIFixture.h"

namespace cr::test {
namespace {

class UIManagerTest : public UIFixture {
 protected:
  bool Shown(const Ref<GameObject>& screen) const { return screen->activeSelf(); }
};

TEST_F(UIManagerTest, StartLoadsTheStoredCoinTotal) {
  // The fixture's controller started on the first frame; a fresh one reads the store.
  Settings::SetInt("totalCoin", 42);
  GameObject* go = Create("Other");
  auto* other = go->AddComponent<UIManager>();
  other->_coinText = Create("Coins")->AddComponent<TextLabel>();
  Tick();
  EXPECT_EQ(other->totalCoin, 42);
  EXPECT_EQ(other->_coinText->text, "42");
}

TEST_F(UIManagerTest, ScreensAppearOneFramePlusTheirDelayInScaledTime) {
  ui->_winDelay = 1.5f;
  Time::timeScale = 0.5f;
  ui->SetUI(UIState::Win, false);
  Tick();  // the first frame only hides
  EXPECT_FALSE(Shown(ui->_winUI));
  RunSeconds(2.9f);  // 1.45 s of scaled time
  EXPECT_FALSE(Shown(ui->_winUI));
  RunSeconds(0.2f);
  EXPECT_TRUE(Shown(ui->_winUI));

  Time::timeScale = 1.0f;
  ui->_failDelay = 0.0f;
  ui->SetUI(UIState::Fail, false);
  EXPECT_TRUE(Shown(ui->_winUI));  // nothing changes within the call
  Tick();
  EXPECT_FALSE(Shown(ui->_winUI));
  EXPECT_TRUE(Shown(ui->_failUI));
}

TEST_F(UIManagerTest, NoneHidesEverythingAndShowsTheProgressBar) {
  ui->SetUI(UIState::BeforeGame, false);
  Tick();
  ASSERT_TRUE(Shown(ui->_beforeGame));
  ui->ActivateDeactivatePunchMinigameSlider(true);
  EXPECT_TRUE(sliderRoot->activeSelf());
  EXPECT_FALSE(wholeBar->activeSelf());
  ui->SetUI(UIState::None, false);
  Tick();
  for (const Ref<GameObject>& s : {ui->_beforeGame, ui->_inGameUI, ui->_winUI, ui->_failUI}) EXPECT_FALSE(Shown(s));
  EXPECT_FALSE(sliderRoot->activeSelf());
  EXPECT_TRUE(wholeBar->activeSelf());
}

TEST_F(UIManagerTest, BlinkReplaysTheFlashBeforeTheScreen) {
  struct Counter : Component {
    int enables = 0;
    void OnEnable() override { ++enables; }
  };
  auto* counter = ui->_blinkObject->AddComponent<Counter>();
  const int before = counter->enables;
  ui->SetUI(UIState::BeforeGame, true);
  Tick();
  EXPECT_EQ(counter->enables, before + 1);
  ui->SetUI(UIState::Ingame, false);
  Tick();
  EXPECT_EQ(counter->enables, before + 1);
}

// The flash image veiled the whole screen for good once shown; it now fades over its effect.
TEST_F(UIManagerTest, TheFlashFadesOutOverItsEffectAndHidesAgain) {
  GameObject* blink = ui->_blinkObject.get();
  auto* image = blink->AddComponent<Image>();
  image->color = {1, 1, 1, 0.6f};
  struct Case {
    const char* name;
    float effectLifetime;  // 0: no particle system on the flash
    float length;
  };
  for (Case c : {Case{"image only", 0.0f, 0.2f}, Case{"with its effect", 0.5f, 0.5f}}) {
    SCOPED_TRACE(c.name);
    if (c.effectLifetime > 0.0f) {
      auto* effect = blink->AddComponent<ParticleSystem>();
      effect->playOnAwake = false;
      effect->startLifetime = c.effectLifetime;
    }
    ui->Blink();
    EXPECT_TRUE(blink->activeSelf());
    EXPECT_FLOAT_EQ(image->color.a, 0.6f);
    RunSeconds(c.length * 0.5f);
    EXPECT_TRUE(blink->activeSelf());
    EXPECT_GT(image->color.a, 0.15f);
    EXPECT_LT(image->color.a, 0.45f);
    RunSeconds(c.length * 0.5f + 0.05f);
    EXPECT_FALSE(blink->activeSelf()) << "the flash stays on the screen";
    EXPECT_FLOAT_EQ(image->color.a, 0.6f) << "the next flash starts from its own alpha";
  }
  // A second flash during a fade starts a whole new fade; the first one's end does not cut it short.
  ui->Blink();
  RunSeconds(0.3f);
  ui->Blink();
  RunSeconds(0.3f);
  EXPECT_TRUE(blink->activeSelf());
  EXPECT_GT(image->color.a, 0.15f);
}

TEST_F(UIManagerTest, LevelLabelsBeforeDuringAndAfterAWin) {
  LevelManager::LevelCount = 0;
  ui->SetUI(UIState::BeforeGame, false);
  Tick();
  EXPECT_EQ(ui->_levelText->text, "LEVEL 1");
  EXPECT_EQ(ui->_inGameLevelText->text, "1");
  EXPECT_EQ(ui->_inGameNextLevelText->text, "2");
  // The win has advanced the counter before the screen's texts are written.
  ui->SetUI(UIState::Win, false);
  LevelManager::LevelCount = 1;
  EXPECT_EQ(ui->SetThisLevelCoin(9), 9);
  Tick();
  EXPECT_EQ(ui->_levelText->text, "LEVEL 1");
  EXPECT_EQ(ui->_inGameLevelText->text, "1");
  EXPECT_EQ(ui->_inGameNextLevelText->text, "2");
  EXPECT_EQ(ui->_coinGainedThisLevelText->text, "9");
  ui->SetUI(UIState::BeforeGame, false);
  Tick();
  EXPECT_EQ(ui->_levelText->text, "LEVEL 2");
  // A fail writes no texts.
  LevelManager::LevelCount = 5;
  ui->SetUI(UIState::Fail, false);
  Tick();
  EXPECT_EQ(ui->_levelText->text, "LEVEL 2");
}

TEST_F(UIManagerTest, StateOutsideTheTableIsAnErrorNamingState) {
  ui->SetUI(UIState::BeforeGame, false);
  Tick();
  LogCapture log;
  ui->SetUI(UIState::falan, false);
  Tick();
  EXPECT_TRUE(log.Contains("state:", LogLevel::Error));
  EXPECT_FALSE(Shown(ui->_beforeGame));  // hidden by the step before
  ui->SetUI(static_cast<UIState>(42), false);
  Tick();
  EXPECT_TRUE(log.Contains("state: 42", LogLevel::Error));
  Tick();  // the game goes on
}

TEST_F(UIManagerTest, CoinTotalIsStoredOnEveryChange) {
  Tick();  // started: the label shows the stored total, 0
  ui->totalCoin = 5;
  ui->IncreaseTotalCoin(0);
  EXPECT_EQ(Settings::GetInt("totalCoin", -1), 5);
  ui->IncreaseTotalCoin(7);
  EXPECT_EQ(Settings::GetInt("totalCoin"), 12);
  EXPECT_EQ(ui->_coinText->text, "0");  // the label waits for SetCoin
  ui->SetCoin();
  EXPECT_EQ(ui->_coinText->text, "12");

  // A total at the top of the range (a damaged store) stays there instead of wrapping negative.
  ui->totalCoin = 2147483640;
  ui->StoreTotalWith(20);
  EXPECT_EQ(Settings::GetInt("totalCoin"), 2147483647);
  EXPECT_EQ(ui->totalCoin, 2147483640);
  ui->IncreaseTotalCoin(20);
  EXPECT_EQ(ui->totalCoin, 2147483647);
  EXPECT_EQ(Settings::GetInt("totalCoin"), 2147483647);
}

TEST_F(UIManagerTest, SliderFillAndCoinBump) {
  ui->UpdatePunchMinigameSliderValue(40);
  EXPECT_FLOAT_EQ(ui->punchMinigameSlider->fillAmount(), 0.4f);
  ui->BumpCoin();
  RunSeconds(0.3f);
  EXPECT_NEAR(coinCounter->transform()->localScale().x, 1.1f, 1e-3f);
  RunSeconds(0.35f);
  EXPECT_NEAR(coinCounter->transform()->localScale().x, 1.0f, 1e-3f);
  ui->PrintScrren("hit");
  EXPECT_EQ(ui->screenText->text, "hit");
}

}  // namespace
}  // namespace cr::test
