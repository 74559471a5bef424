#pragma once
// Local backend of the game-analytics service: writes analytics/gameanalytics.jsonl.

#include "platform/services/GameAnalyticsSdk.h"

namespace cr {

class LocalGameAnalyticsSdk final : public GameAnalyticsSdk {
 public:
  void Initialize() override;
  // Written once initialised; dropped before.
  void AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                           const std::string& progression02) override;

 private:
  EventLog log_{"gameanalytics"};
  bool initialised_ = false;
};

}  // namespace cr
