#pragma once
// Local backend of the mobile-attribution service: writes analytics/attribution.jsonl. The
// developer key is taken but never written.

#include "platform/services/AttributionSdk.h"

namespace cr {

class LocalAttributionSdk final : public AttributionSdk {
 public:
  void Init(const std::string& devKey, const std::string& appId) override;
  void Start() override;
  // Written once initialised with a key and started; dropped before.
  void SendEvent(const std::string& name, const EventParams& parameters) override;

 private:
  EventLog log_{"attribution"};
  bool hasKey_ = false;
  bool started_ = false;
};

}  // namespace cr
