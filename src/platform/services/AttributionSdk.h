#pragma once
// The mobile-attribution service: in-app events.
// The game talks to the interface; the local backend (LocalAttributionSdk) is the one in use unless another is
// installed, and every new scene starts with a fresh one.

#include <memory>
#include <string>

#include "platform/services/EventLog.h"

namespace cr {

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  // Sets the developer key and app id; Start begins tracking. Events before both are dropped.
  virtual void Init(const std::string& devKey, const std::string& appId) = 0;
  virtual void Start() = 0;
  virtual void SendEvent(const std::string& name, const EventParams& parameters) = 0;

  // The backend in use.
  static AttributionSdk& Current();
  // Replaces the backend (tests, or a device build).
  static void Install(std::unique_ptr<AttributionSdk> sdk);
};

}  // namespace cr
