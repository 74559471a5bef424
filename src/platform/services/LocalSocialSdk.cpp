/*
 * Logs social-network calls as JSON lines; activations and events are dropped until Init has found
 * the log writable.
 */
#include "platform/services/LocalSocialSdk.h"

namespace cr {

void LocalSocialSdk::Init(std::function<void()> onInitComplete) {
  initialised_ = log_.Writable();
  if (initialised_) log_.Append({{"call", "Init"}});
  // Runs even when the log is not writable, so the callback has to ask IsInitialized() for the
  // outcome.
  if (onInitComplete) onInitComplete();
}

void LocalSocialSdk::ActivateApp() {
  if (initialised_) log_.Append({{"call", "ActivateApp"}});
}

void LocalSocialSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum, const Json& parameters) {
  if (!initialised_) return;
  JsonLine& line = log_.line().Str("call", "LogAppEvent").Str("event", name).Value("parameters", parameters);
  if (valueToSum) line.Value("valueToSum", Json(*valueToSum));
  else line.Null("valueToSum");
  log_.Append(line);
}

}  // namespace cr
