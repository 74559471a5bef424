#pragma once
// Local backend of the social-network service: writes analytics/social.jsonl. Initialising
// succeeds when its file can be written.

#include "platform/services/SocialSdk.h"

namespace cr {

class LocalSocialSdk final : public SocialSdk {
 public:
  bool IsInitialized() const override { return initialised_; }
  void Init(std::function<void()> onInitComplete) override;
  void ActivateApp() override;
  void LogAppEvent(const std::string& name, std::optional<float> valueToSum, const Json& parameters) override;

 private:
  EventLog log_{"social"};
  bool initialised_ = false;
};

}  // namespace cr
