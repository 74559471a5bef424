/*
 * Logs progression calls, dropping events until Initialize has run; each event is built in the
 * log's single shared line, so it must be appended before another is begun.
 */
#include "platform/services/LocalProgressionSdk.h"

namespace cr {

void LocalProgressionSdk::Initialize() {
  initialised_ = true;
  log_.Append({{"call", "Initialize"}});
}

void LocalProgressionSdk::AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                                const std::string& progression02) {
  if (!initialised_) return;
  log_.Append(log_.line()
                  .Str("call", "AddProgressionEvent")
                  .Str("status", ToString(status))
                  .StrPair("progression", progression01, progression02));
}

}  // namespace cr
