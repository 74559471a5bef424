/*
 * Reads two service keys, starts the analytics backends and sends them level events. Awake must
 * run before Start, because Start decides from the key strings Awake filled whether to start usage
 * analytics and attribution; an empty string means off. The static event methods need no component
 * instance: they settle the level number and pass it to Send, which writes it into one shared
 * parameter set and calls the four SDKs in turn.
 */
#include "services/AnalyticsManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "platform/base/Log.h"
#include "platform/scene/Registry.h"
#include "platform/services/AttributionSdk.h"
#include "platform/services/DeployKeys.h"
#include "platform/services/ProgressionSdk.h"
#include "platform/services/SocialSdk.h"
#include "platform/services/UsageAnalyticsSdk.h"

namespace cr {

namespace {

// The key by name, or empty (logged by name, never by value) when missing or malformed.
std::string ReadKey(const char* name, const char* envVar, size_t length, bool capitalsOnly, const char* service) {
  std::optional<std::string> key = DeployKeys::Find(name, envVar);
  if (!key) {
    Log::Warning("analytics: {} is not set ({} or deploy.json); {} stays off", name, envVar, service);
    return {};
  }
  // The length must match exactly. Digits pass in either mode, but with capitalsOnly one
  // lower-case letter rejects the whole key. Taking each character as unsigned char keeps the
  // ctype calls defined for bytes above 127.
  const bool wellFormed = key->size() == length && std::all_of(key->begin(), key->end(), [&](unsigned char ch) {
                            return std::isdigit(ch) || (capitalsOnly ? std::isupper(ch) : std::isalpha(ch));
                          });
  if (!wellFormed) {
    Log::Warning("analytics: {} is not {} {}; {} stays off", name, length,
                 capitalsOnly ? "capital letters and digits" : "letters and digits", service);
    return {};
  }
  return *key;
}

// The parameter set of a level event, written into storage made before the game starts and kept
// from one event to the next: sending an event allocates nothing on the game's side.
struct EventStorage {
  EventParams parameters{{"Level", std::string()}};
  Json socialParameters = {{"Level", ""}};
  std::string main = "main";
};
// Each Send overwrites this one object, so two calls must not overlap.
EventStorage g_event;

}  // namespace

void AnalyticsManager::Awake() {
  attributionDevKey = ReadKey("attributionDevKey", "CITYRUNNER_ATTRIBUTION_KEY", 22, false, "attribution");
  androidAnalyticsApiKey = ReadKey("androidAnalyticsApiKey", "CITYRUNNER_USAGE_KEY", 20, true, "usage analytics");
  SocialSdk& social = SocialSdk::Current();
  if (social.IsInitialized()) {
    social.ActivateApp();
  } else {
    // The callback may run after this component is gone, so it holds a Ref and tests it before
    // use.
    Ref<AnalyticsManager> self = this;
    social.Init([self] {
      if (self) self->InitCallback();
    });
  }
}

void AnalyticsManager::InitCallback() {
  SocialSdk& social = SocialSdk::Current();
  if (social.IsInitialized())
    social.ActivateApp();
  else
    Log::Error("initialising the social SDK failed");
}

void AnalyticsManager::Start() {
  // Every backend is made now, with the game: the first level event finds them all.
  UsageAnalyticsSdk& usage = UsageAnalyticsSdk::Current();
  AttributionSdk& attribution = AttributionSdk::Current();
  if (!androidAnalyticsApiKey.empty()) {
    UsageStartConfig config;
    config.crashReporting = true;
    config.logging = true;
    config.logLevel = "verbose";
    config.messaging = true;
    config.allPerformanceMetrics = true;
    usage.Start(config, androidAnalyticsApiKey);
  }
  if (!attributionDevKey.empty()) {
    attribution.Init(attributionDevKey, "");
    attribution.Start();
  }
  ProgressionSdk::Current().Initialize();
}

void AnalyticsManager::Send(const char* event, int n) {
  EventStorage& k = g_event;
  // Sixteen characters hold any 32-bit int with its sign. to_chars writes no terminator, which is
  // why the text is taken up to written.ptr.
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, n);
  std::string& level = k.parameters[0].second;
  level.assign(digits, written.ptr);
  // Overwrites the string already in the JSON value; get_ref needs that value to be a string, as
  // its initial "" makes it.
  k.socialParameters.front().get_ref<std::string&>() = level;
  UsageAnalyticsSdk::Current().TrackEvent(event, k.parameters, false);
  AttributionSdk::Current().SendEvent(event, k.parameters);
  SocialSdk::Current().LogAppEvent(event, std::nullopt, k.socialParameters);
  const std::string_view e = event;
  // Compares the text, not the pointers; any name other than "Start" or "Win" is reported as Fail.
  const ProgressionStatus status = e == "Start" ? ProgressionStatus::Start
                                   : e == "Win" ? ProgressionStatus::Complete
                                                : ProgressionStatus::Fail;
  ProgressionSdk::Current().AddProgressionEvent(status, k.main, level);
}

// With the counter at 4, start sends 5; a win that has moved it to 5 also sends 5, so both name
// the same level.
void AnalyticsManager::StartEvent(int level) { Send("Start", level + 1); }
void AnalyticsManager::WinEvent(int level) { Send("Win", level); }
void AnalyticsManager::LoseEvent(int level) { Send("Lose", level + 1); }

CR_COMPONENT(AnalyticsManager) {}

}  // namespace cr
