#include "platform/services/LocalSocialSdk.h"

namespace cr {

void LocalSocialSdk::Init(std::function<void()> onInitComplete) {
  initialised_ = log_.Writable();
  if (initialised_) log_.Append({{"call", "Init"}});
  if (onInitComplete) onInitComplete();
}

void LocalSocialSdk::ActivateApp() {
  if (initialised_) log_.Append({{"call", "ActivateApp"}});
}

void LocalSocialSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum, const Json& parameters) {
  if (!initialised_) return;
  Json line = {{"call", "LogAppEvent"}, {"event", name}, {"parameters", parameters}};
  line["valueToSum"] = valueToSum ? Json(*valueToSum) : Json(nullptr);
  log_.Append(std::move(line));
}

}  // namespace cr
