#pragma once
// The shipped project and scene over a data folder of its own, as the game starts them; Restart
// starts the game again over the same folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TempDir.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Assets.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "ui/UIManager.h"

namespace cr::test {

class GameSceneFixture : public ::testing::Test {
 protected:
  GameSceneFixture() : data_("cr_game_scene"), previousRoot_(Assets::root()) { Boot(); }
  ~GameSceneFixture() override {
    Shutdown();
    Assets::SetRoot(previousRoot_);
  }

  void Boot() {
    Settings::Open(data_.path());
    scene_ = std::make_unique<Scene>(LoadProject(std::filesystem::path(CR_SOURCE_DIR) / "assets"));
    Random::InitState(99);
    loaded_ = LoadScene("scene.json");
    engine_ = std::make_unique<Engine>(*scene_);
  }
  void Shutdown() {
    engine_.reset();
    scene_.reset();
    Settings::Close();
  }
  // The app closed and opened again over the same data folder.
  void Restart() {
    Shutdown();
    Boot();
  }

  void Tick(int frames = 1) { engine_->RunFrames(frames, 1.0f / 60.0f); }
  void RunSeconds(float s) { engine_->RunSeconds(s, 1.0f / 60.0f); }

  GameObject* Find(const char* path) const {
    Transform* t = scene_->FindObject("Canvas")->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  bool Showing(const char* screen) const { return Find(screen)->activeInHierarchy(); }
  // A tap in the middle of the control at `path`, through the screen's hit test.
  ScreenControl* Tap(const char* path) {
    auto* control = Find(path)->GetComponent<ScreenControl>();
    const PixelRect r = UiLayout::ScreenRectOf(*control);
    return ScreenControl::ClickAt(*scene_, {r.x + r.w / 2, r.y + r.h / 2});
  }
  LevelScript* Level() const { return LevelManager::_currentLevel.get(); }
  std::string LevelName() const { return Level() ? Level()->gameObject()->name() : ""; }

  TempDir data_;
  std::filesystem::path previousRoot_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Engine> engine_;
  bool loaded_ = false;
};

}  // namespace cr::test
