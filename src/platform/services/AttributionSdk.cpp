/*
 * Keeps the backend in one static slot, filled on first use and emptied by the static reset, so a
 * reference from Current must not be held across a reset or an Install.
 */
#include "platform/services/AttributionSdk.h"

#include "platform/scene/Scene.h"
#include "platform/services/LocalAttributionSdk.h"

namespace cr {

namespace {
std::unique_ptr<AttributionSdk>& Slot() {
  static std::unique_ptr<AttributionSdk> sdk;
  return sdk;
}
// Every scene starts with a fresh local backend.
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { Slot().reset(); }), true);
}  // namespace

AttributionSdk& AttributionSdk::Current() {
  if (!Slot()) Slot() = std::make_unique<LocalAttributionSdk>();
  return *Slot();
}

void AttributionSdk::Install(std::unique_ptr<AttributionSdk> sdk) { Slot() = std::move(sdk); }

}  // namespace cr
