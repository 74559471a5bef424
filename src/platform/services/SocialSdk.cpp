#include "platform/services/SocialSdk.h"

#include "platform/scene/Scene.h"
#include "platform/services/LocalSocialSdk.h"

namespace cr {

namespace {
std::unique_ptr<SocialSdk>& Slot() {
  static std::unique_ptr<SocialSdk> sdk;
  return sdk;
}
// Every scene starts with a fresh local backend.
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { Slot().reset(); }), true);
}  // namespace

SocialSdk& SocialSdk::Current() {
  if (!Slot()) Slot() = std::make_unique<LocalSocialSdk>();
  return *Slot();
}

void SocialSdk::Install(std::unique_ptr<SocialSdk> sdk) { Slot() = std::move(sdk); }

}  // namespace cr
