#include "app/RecordingUsageAnalytics.h"

namespace cr::app {

RecordingUsageAnalytics::RecordingUsageAnalytics(std::shared_ptr<std::vector<std::string>> events)
    : events_(std::move(events)) {}

void RecordingUsageAnalytics::Start(const UsageStartConfig& config, const std::string& apiKey) {
  local_.Start(config, apiKey);
}

void RecordingUsageAnalytics::TrackEvent(const std::string& name, const EventParams& parameters, bool timed) {
  // Noted whether or not the service was started: the runner reports what the game sent.
  std::string level;
  for (const auto& [key, value] : parameters)
    if (key == "Level") level = value;
  events_->push_back(name + ":" + level);
  local_.TrackEvent(name, parameters, timed);
}

}  // namespace cr::app
