#pragma once
// The social-network service with app events.
// The game talks to the interface; the local backend (LocalSocialSdk) is the one in use unless another is
// installed, and every new scene starts with a fresh one.

#include <memory>
#include <string>
#include <functional>
#include <optional>

#include "platform/services/EventLog.h"

namespace cr {

class SocialSdk {
 public:
  virtual ~SocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  // Starts the service; `onInitComplete` is called back on the main thread when it has tried.
  virtual void Init(std::function<void()> onInitComplete) = 0;
  // Reports an app activation.
  virtual void ActivateApp() = 0;
  // An app event; `valueToSum` may be absent; parameters are a string-to-object map.
  virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum, const Json& parameters) = 0;

  // The backend in use.
  static SocialSdk& Current();
  // Replaces the backend (tests, or a device build).
  static void Install(std::unique_ptr<SocialSdk> sdk);
};

}  // namespace cr
