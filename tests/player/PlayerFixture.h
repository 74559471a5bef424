#pragma once
// A headless scene with what the player needs around it (camera rig, tuning, effect pool) and
// the shipped player template; one physics step per frame.

#include <filesystem>

#include "SceneFixture.h"
#include "camera/CamFollow.h"
#include "core/GameManager.h"
#include "core/ObjectPooler.h"
#include "platform/data/Assets.h"
#include "platform/data/Template.h"
#include "platform/kinds/Input.h"
#include "player/GameControl.h"
#include "player/PlayerMovement.h"
#include "player/PullObjectsInRadius.h"

namespace cr::test {

// Puts the assets root back once the fixture is gone; a base so it is taken before the scene.
class AssetsRootKeeper {
 protected:
  std::filesystem::path oldRoot_ = Assets::root();
  ~AssetsRootKeeper() { Assets::SetRoot(oldRoot_); }
};

class PlayerFixture : private AssetsRootKeeper, public SceneFixture {
 protected:
  static constexpr float kStep = 0.02f;

  PlayerFixture() : SceneFixture(LoadProject()) {
    Input::Reset();
    Create("CameraRig")->AddComponent<CamFollow>();
    control_ = Create("GameControl")->AddComponent<GameControl>();
    GameObject* pooler = Create("Pooler");
    pooler->SetActive(false);
    pool_ = pooler->AddComponent<ObjectPooler>();
    auto fx = CompileTemplate(Json{{"name", "Effect"}}, "test effect");
    pool_->Pools = {{ObjectType::ScaleUp, fx, 3}, {ObjectType::ScaleDown, fx, 3}};
    pooler->SetActive(true);
  }
  ~PlayerFixture() override { Input::Reset(); }

  static Project LoadProject() {
    Assets::SetRoot(std::filesystem::path(CR_SOURCE_DIR) / "assets");
    return Project::Load(Assets::root() / "project.json");
  }

  // The shipped player at `at`; Start runs with the next frame.
  PlayerMovement* SpawnPlayer(Vec3 at = Vec3::zero()) {
    GameObject* go = Instantiate(LoadTemplate("templates/Player"), at, Quat::identity());
    return go->GetComponent<PlayerMovement>();
  }

  // One frame holding exactly one physics step.
  void Step(int frames = 1) { Tick(frames, kStep); }

  GameControl* control_ = nullptr;
  ObjectPooler* pool_ = nullptr;
};

}  // namespace cr::test
