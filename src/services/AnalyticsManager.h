#pragma once
// Starts the four analytics services and reports level start, win and lose to all of them, each
// with the 1-based level number. The two service keys come from the deployment, never from scene
// data; a service whose key is missing stays off.

#include <string>

#include "platform/scene/Component.h"

namespace cr {

class AnalyticsManager : public Component {
 public:
  // Filled at creation from the deployment (CITYRUNNER_ATTRIBUTION_KEY, CITYRUNNER_USAGE_KEY or
  // deploy.json); never logged or written.
  std::string attributionDevKey;
  std::string androidAnalyticsApiKey;

  // Reads the keys; starts the social service (or reports an activation when it already runs).
  void Awake() override;
  // Starts the usage, attribution and progression analytics services.
  void Start() override;
  // The social service's completion handler.
  void InitCallback();

  // `level` is the 0-based counter: start and lose send level + 1, win (counter already
  // advanced) sends level.
  static void StartEvent(int level);
  static void WinEvent(int level);
  static void LoseEvent(int level);

 private:
  static void Send(const char* event, int n);
};

}  // namespace cr
