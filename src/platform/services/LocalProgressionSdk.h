#pragma once
// Local backend of the progression analytics service: writes analytics/progression.jsonl.

#include "platform/services/ProgressionSdk.h"

namespace cr {

class LocalProgressionSdk final : public ProgressionSdk {
 public:
  void Initialize() override;
  // Written once initialised; dropped before.
  void AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                           const std::string& progression02) override;

 private:
  EventLog log_{"progression"};
  bool initialised_ = false;
};

}  // namespace cr
