#pragma once
// The progression analytics service: progression events of levels.
// The game talks to the interface; the local backend (LocalProgressionSdk) is the one in use unless another is
// installed, and every new scene starts with a fresh one.

#include <memory>
#include <string>

#include "platform/services/EventLog.h"

namespace cr {

class ProgressionSdk {
 public:
  virtual ~ProgressionSdk() = default;
  // Starts the service.
  virtual void Initialize() = 0;
  // A progression event: its status and progression levels (e.g. "main", "3").
  virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                   const std::string& progression02) = 0;

  // The backend in use.
  static ProgressionSdk& Current();
  // Replaces the backend (tests, or a device build).
  static void Install(std::unique_ptr<ProgressionSdk> sdk);
};

}  // namespace cr
