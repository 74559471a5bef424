#include "platform/services/GameAnalyticsSdk.h"

#include "platform/scene/Scene.h"
#include "platform/services/LocalGameAnalyticsSdk.h"

namespace cr {

namespace {
std::unique_ptr<GameAnalyticsSdk>& Slot() {
  static std::unique_ptr<GameAnalyticsSdk> sdk;
  return sdk;
}
// Every scene starts with a fresh local backend.
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { Slot().reset(); }), true);
}  // namespace

GameAnalyticsSdk& GameAnalyticsSdk::Current() {
  if (!Slot()) Slot() = std::make_unique<LocalGameAnalyticsSdk>();
  return *Slot();
}

void GameAnalyticsSdk::Install(std::unique_ptr<GameAnalyticsSdk> sdk) { Slot() = std::move(sdk); }

}  // namespace cr
