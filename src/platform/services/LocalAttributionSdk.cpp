/*
 * Init with a non-empty key must precede Start, because Start copies hasKey_ at that moment and
 * SendEvent looks only at started_; Init and Start themselves are logged regardless.
 */
#include "platform/services/LocalAttributionSdk.h"

namespace cr {

void LocalAttributionSdk::Init(const std::string& devKey, const std::string& appId) {
  hasKey_ = !devKey.empty();
  log_.Append({{"call", "Init"}, {"appId", appId}});
}

void LocalAttributionSdk::Start() {
  started_ = hasKey_;
  log_.Append({{"call", "Start"}});
}

void LocalAttributionSdk::SendEvent(const std::string& name, const EventParams& parameters) {
  if (!started_) return;
  log_.Append(log_.line().Str("call", "SendEvent").Str("event", name).Object("parameters", parameters));
}

}  // namespace cr
