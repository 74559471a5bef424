/*
 * Keeps the progression backend in one slot, which Current() fills on demand, Install() replaces
 * and the scene reset empties.
 */
#include "platform/services/ProgressionSdk.h"

#include "platform/scene/Scene.h"
#include "platform/services/LocalProgressionSdk.h"

namespace cr {

namespace {
std::unique_ptr<ProgressionSdk>& Slot() {
  static std::unique_ptr<ProgressionSdk> sdk;
  return sdk;
}
// Every scene starts with a fresh local backend.
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { Slot().reset(); }), true);
}  // namespace

ProgressionSdk& ProgressionSdk::Current() {
  if (!Slot()) Slot() = std::make_unique<LocalProgressionSdk>();
  return *Slot();
}

// Installing null empties the slot, so the next Current() makes a local backend.
void ProgressionSdk::Install(std::unique_ptr<ProgressionSdk> sdk) { Slot() = std::move(sdk); }

}  // namespace cr
