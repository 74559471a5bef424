/*
 * Clears every city hook and registers that clearing as a static reset, so hooks do not outlive
 * their scene.
 */
#include "city/CityLinks.h"

#include "platform/scene/Scene.h"

namespace cr {

void CityLinks::Reset() {
  levelRoot = nullptr;
  increaseCoin = nullptr;
  playerCurrentSize = nullptr;
  shakeCamera = nullptr;
  spawnBuildingDown = nullptr;
  hitDestructables = nullptr;
}

namespace {
[[maybe_unused]] const bool kResetRegistered = (Scene::AddStaticReset(&CityLinks::Reset), true);
}

}  // namespace cr
