/*
 * Builds a small canvas with the UI controller and the progress bar on the same object, and hands
 * tests raw pointers to the parts they drive or inspect. The canvas stays inactive while
 * references are assigned and is activated last. The bar gets its widgets here but no level, so a
 * test that tracks a player must call SetData itself.
 */
#pragma once
// The UI controller and progress bar wired to plain objects, as the scene data wires them.

#include "SceneFixture.h"
#include "core/LevelManager.h"
#include "platform/kinds/Ui.h"
#include "ui/ProgressBarManager.h"
#include "ui/UIManager.h"

namespace cr::test {

class UIFixture : public SceneFixture {
 protected:
  UIFixture() {
    GameObject* canvas = Create("Canvas");
    canvas->SetActive(false);  // wakes once wired
    ui = canvas->AddComponent<UIManager>();
    bar = canvas->AddComponent<ProgressBarManager>();
    // Screens start hidden, so one found active was shown by the controller.
    auto screen = [&](const char* name) {
      GameObject* go = Create(name, canvas->transform());
      go->SetActive(false);
      return go;
    };
    ui->_beforeGame = screen("BeforeGame");
    ui->_inGameUI = screen("InGame");
    ui->_winUI = screen("Win");
    ui->_failUI = screen("Fail");
    // A null parent puts the label directly under the canvas.
    auto label = [&](const char* name, Transform* parent) {
      return Create(name, parent ? parent : canvas->transform())->AddComponent<TextLabel>();
    };
    ui->_levelText = label("LevelText", nullptr);
    // Kept as a member because the coin bump scales this parent, not the label.
    coinCounter = Create("CoinCounter", canvas->transform());
    ui->_coinText = label("CoinText", coinCounter->transform());
    ui->_coinGainedThisLevelText = label("CoinsGained", nullptr);
    ui->_inGameLevelText = label("LevelNumber", nullptr);
    ui->_inGameNextLevelText = label("NextLevelNumber", nullptr);
    ui->screenText = label("ScreenText", nullptr);
    ui->_blinkObject = Create("Blink", canvas->transform());
    // The slider toggle switches this root, the parent of the fill image.
    sliderRoot = Create("PunchSlider", canvas->transform());
    ui->punchMinigameSlider = Create("Fill", sliderRoot->transform())->AddComponent<Image>();

    wholeBar = Create("ProgressBar", canvas->transform());
    GameObject* frame = Create("Frame", wholeBar->transform());
    bar->_fill = Create("Fill", frame->transform())->AddComponent<Image>();
    bar->_start = Create("StartAnchor", wholeBar->transform())->transform();
    bar->_end = Create("EndAnchor", wholeBar->transform())->transform();
    bar->_mid = Create("Marker", wholeBar->transform())->transform();
    // Anchors at x 0 and 10 make the marker's x ten times the progress: halfway is 5.
    bar->_start->SetPosition({0, 0, 0});
    bar->_end->SetPosition({10, 0, 0});
    // Four pairs serve a block of five levels; the fifth place has no current marker.
    for (int i = 0; i < 4; ++i) {
      bar->_checks.emplace_back(Create("Check", wholeBar->transform()));
      bar->_currents.emplace_back(Create("Current", wholeBar->transform()));
    }
    canvas->SetActive(true);
  }

  // Set by the constructor above, so derived constructors can already use them.
  UIManager* ui = nullptr;
  ProgressBarManager* bar = nullptr;
  GameObject* coinCounter = nullptr;
  GameObject* sliderRoot = nullptr;
  GameObject* wholeBar = nullptr;
};

}  // namespace cr::test
