#pragma once
// A usage-analytics backend that notes every event the game sends ("Start:1", "Win:1", ...) for
// the headless runner's reports, and passes each call on to the local backend, which writes the
// data folder's log as usual.

#include <memory>
#include <string>
#include <vector>

#include "platform/services/LocalUsageAnalyticsSdk.h"

namespace cr::app {

class RecordingUsageAnalytics final : public UsageAnalyticsSdk {
 public:
  // `events` gets "Name:Level" for each event, in the order sent.
  explicit RecordingUsageAnalytics(std::shared_ptr<std::vector<std::string>> events);

  void Start(const UsageStartConfig& config, const std::string& apiKey) override;
  void TrackEvent(const std::string& name, const EventParams& parameters, bool timed) override;

 private:
  std::shared_ptr<std::vector<std::string>> events_;
  LocalUsageAnalyticsSdk local_;
};

}  // namespace cr::app
