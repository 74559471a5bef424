/*
 * Keeps the usage-analytics backend in one slot that Current() fills when empty, Install()
 * overwrites and the scene reset clears.
 */
#include "platform/services/UsageAnalyticsSdk.h"

#include "platform/scene/Scene.h"
#include "platform/services/LocalUsageAnalyticsSdk.h"

namespace cr {

namespace {
std::unique_ptr<UsageAnalyticsSdk>& Slot() {
  static std::unique_ptr<UsageAnalyticsSdk> sdk;
  return sdk;
}
// Every scene starts with a fresh local backend.
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { Slot().reset(); }), true);
}  // namespace

UsageAnalyticsSdk& UsageAnalyticsSdk::Current() {
  if (!Slot()) Slot() = std::make_unique<LocalUsageAnalyticsSdk>();
  return *Slot();
}

// Destroys the previous backend, so references obtained earlier from Current() dangle.
void UsageAnalyticsSdk::Install(std::unique_ptr<UsageAnalyticsSdk> sdk) { Slot() = std::move(sdk); }

}  // namespace cr
