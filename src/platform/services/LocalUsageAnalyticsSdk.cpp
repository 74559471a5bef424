/*
 * Writes usage-analytics calls to the event log; a Start with a non-empty key opens the gate that
 * TrackEvent checks.
 */
#include "platform/services/LocalUsageAnalyticsSdk.h"

namespace cr {

void LocalUsageAnalyticsSdk::Start(const UsageStartConfig& config, const std::string& apiKey) {
  started_ = !apiKey.empty();
  // Logged whatever the key, so a Start that leaves tracking off still leaves a line.
  log_.Append({{"call", "Start"},
               {"config",
                {{"crashReporting", config.crashReporting},
                 {"logging", config.logging},
                 {"logLevel", config.logLevel},
                 {"messaging", config.messaging},
                 {"allPerformanceMetrics", config.allPerformanceMetrics}}}});
}

void LocalUsageAnalyticsSdk::TrackEvent(const std::string& name, const EventParams& parameters, bool timed) {
  if (!started_) return;
  log_.Append(log_.line().Str("call", "TrackEvent").Str("event", name).Object("parameters", parameters).Bool("timed", timed));
}

}  // namespace cr
