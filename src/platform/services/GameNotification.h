#pragma once
// A local notification as the game hands it over, and a channel it is shown on.

#include <optional>
#include <string>

#include "platform/services/LocalDateTime.h"

namespace cr {

struct NotificationChannel {
  std::string id, name, description;
};

struct GameNotification {
  std::string title, body;
  std::string group;  // the channel id
  LocalDateTime deliveryTime;
  std::string smallIcon, largeIcon;
  std::optional<int> badgeNumber;
};

}  // namespace cr
