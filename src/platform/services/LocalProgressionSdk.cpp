#include "platform/services/LocalGameAnalyticsSdk.h"

namespace cr {

void LocalGameAnalyticsSdk::Initialize() {
  initialised_ = true;
  log_.Append({{"call", "Initialize"}});
}

void LocalGameAnalyticsSdk::AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                                const std::string& progression02) {
  if (!initialised_) return;
  log_.Append({{"call", "AddProgressionEvent"},
               {"status", ToString(status)},
               {"progression", Json::array({progression01, progression02})}});
}

}  // namespace cr
