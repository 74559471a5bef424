#include "core/GameManager.h"

#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "platform/scene/Registry.h"
#include "platform/time/Time.h"
#include "player/PlayerMovement.h"
#include "services/AnalyticsManager.h"
#include "ui/ProgressBarManager.h"
#include "ui/UIManager.h"

namespace cr {

namespace {
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { GameManager::CanPlay = false; }), true);

PlayerMovement& CurrentPlayer() {
  LevelScript& level = Need(LevelManager::_currentLevel.get(), "the current level root");
  return Need(level.currentPlayer.get(), "the level's currentPlayer");
}
}  // namespace

void GameManager::Reflect(FieldVisitor& v) {
  v.Field("targetFrameRate", targetFrameRate);
  v.Field("thisLevelCoin", thisLevelCoin);
}

void GameManager::Awake() {
  Application::vSyncCount = 0;
  Application::targetFrameRate = targetFrameRate;
}

void GameManager::Start() { WinToBeforeFunction(); }

void GameManager::WinToBeforeFunction() {
  // A screen's controls answer until the screen hides a frame later: a second press of continue
  // would build the level again (and draw another city and theme for it).
  if (levelUnplayed_ && LevelManager::_currentLevel) return;
  CanPlay = false;
  UIManager& ui = Need(UIManager::Instance(), "UIManager");
  ui.IncreaseTotalCoin(thisLevelCoin);
  // Added once: continuing after a later fail must not add the same win again.
  thisLevelCoin = 0;
  ui.SetCoin();
  ui.SetUI(UIState::BeforeGame, true);
  Need(LevelManager::Instance(), "LevelManager").SendNewLevel();
  levelUnplayed_ = true;
  Need(ProgressBarManager::Instance(), "ProgressBarManager").SetBeforeGameProgressBar();
}

void GameManager::BeforeGameStartButton() {
  // A double tap on start: the level is started once, with one start event.
  if (CanPlay) return;
  levelUnplayed_ = false;
  Need(UIManager::Instance(), "UIManager").SetUI(UIState::Ingame, false);
  CanPlay = true;
  CurrentPlayer().StartRunning();
  AnalyticsManager::StartEvent(LevelManager::LevelCount);
}

void GameManager::WinGame() {
  CanPlay = false;
  levelUnplayed_ = false;
  UIManager& ui = Need(UIManager::Instance(), "UIManager");
  LevelScript& level = Need(LevelManager::_currentLevel.get(), "the current level root");
  thisLevelCoin = ui.SetThisLevelCoin(level.thisLevelCoin);
  ui.SetUI(UIState::Win, false);
  Need(LevelManager::Instance(), "LevelManager").IncLevelCount();
  // The counter is stored now, so the coins are too: a game closed on the win screen would
  // otherwise come back on the next level without them. The total shown changes on continue.
  ui.StoreTotalWith(thisLevelCoin);
  AnalyticsManager::WinEvent(LevelManager::LevelCount);
}

void GameManager::Fail() {
  CanPlay = false;
  levelUnplayed_ = false;
  CurrentPlayer().StopRB();
  Need(UIManager::Instance(), "UIManager").SetUI(UIState::Fail, false);
  AnalyticsManager::LoseEvent(LevelManager::LevelCount);
}

CR_COMPONENT(GameManager) {
  r.Order(GameManager::kExecutionOrder);
  r.Method("WinToBeforeFunction", &GameManager::WinToBeforeFunction);
  r.Method("BeforeGameStartButton", &GameManager::BeforeGameStartButton);
  r.Method("WinGame", &GameManager::WinGame);
  r.Method("Fail", &GameManager::Fail);
}

}  // namespace cr
