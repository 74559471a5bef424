#pragma once
// Local backend of the usage-analytics service: writes analytics/usage.jsonl. The API key is
// taken but never written.

#include "platform/services/UsageAnalyticsSdk.h"

namespace cr {

class LocalUsageAnalyticsSdk final : public UsageAnalyticsSdk {
 public:
  void Start(const UsageStartConfig& config, const std::string& apiKey) override;
  // Written once started; dropped before.
  void TrackEvent(const std::string& name, const EventParams& parameters, bool timed) override;

 private:
  EventLog log_{"usage"};
  bool started_ = false;
};

}  // namespace cr
