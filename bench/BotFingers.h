#pragma once
// The bot's finger on the shipped game, frame by frame: the start control tapped once the screen
// before the game shows it, then the bot's own touches (going to the background pauses the scene).
// Shared by the game benchmark and the steady-play allocation test, so both play alike.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/FingerPlayer.h"
#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "platform/scene/Scene.h"
#include "ui/UIManager.h"

namespace cr::bench {

class BotFingers {
 public:
  explicit BotFingers(uint64_t seed) : bot_(app::MakeBot(seed)) { events_.reserve(16); }

  // Input for frame `frame` (from 1); true from the frame of the start tap on.
  bool Prepare(int64_t frame, Scene& scene) {
    if (!started_) {
      if (ScreenControl* start = StartControl()) {
        const PixelRect r = UiLayout::ScreenRectOf(*start);
        Input::Tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
        started_ = true;
      }
    }
    events_.clear();
    bot_->Frame(frame, events_);
    for (const app::FingerEvent& e : events_) {
      switch (e.kind) {
        case app::FingerEvent::Kind::Down: Input::Down(0, e.pixel); break;
        case app::FingerEvent::Kind::Move: Input::Move(0, e.pixel); break;
        case app::FingerEvent::Kind::Up: Input::Up(0, e.pixel); break;
        case app::FingerEvent::Kind::Background:
          Input::ReleaseAll();
          scene.SendApplicationPause(true);
          break;
        case app::FingerEvent::Kind::Resume: scene.SendApplicationPause(false); break;
      }
    }
    return started_;
  }

  // "win" or "fail" once an outcome screen shows, else null.
  static const char* Outcome() {
    UIManager* ui = UIManager::Instance();
    if (ui && Showing(ui->_winUI)) return "win";
    if (ui && Showing(ui->_failUI)) return "fail";
    return nullptr;
  }

 private:
  static bool Showing(const Ref<GameObject>& screen) { return screen && screen->activeInHierarchy(); }
  static ScreenControl* StartControl() {
    UIManager* ui = UIManager::Instance();
    if (!ui || !Showing(ui->_beforeGame)) return nullptr;
    for (ScreenControl* c : ui->_beforeGame->GetComponentsInChildren<ScreenControl>())
      if (c->interactable && c->enabled()) return c;
    return nullptr;
  }

  std::unique_ptr<app::FingerPlayer> bot_;
  std::vector<app::FingerEvent> events_;
  bool started_ = false;
};

}  // namespace cr::bench
