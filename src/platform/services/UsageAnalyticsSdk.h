#pragma once
// The usage-analytics service: named events with string parameters.
// The game talks to the interface; the local backend (LocalUsageAnalyticsSdk) is the one in use unless another is
// installed, and every new scene starts with a fresh one.

#include <memory>
#include <string>

#include "platform/services/EventLog.h"

namespace cr {

class UsageAnalyticsSdk {
 public:
  virtual ~UsageAnalyticsSdk() = default;
  // Starts the service with its configuration and API key; events before that are dropped.
  virtual void Start(const UsageStartConfig& config, const std::string& apiKey) = 0;
  virtual void TrackEvent(const std::string& name, const EventParams& parameters, bool timed) = 0;

  // The backend in use.
  static UsageAnalyticsSdk& Current();
  // Replaces the backend (tests, or a device build).
  static void Install(std::unique_ptr<UsageAnalyticsSdk> sdk);
};

}  // namespace cr
