#pragma once
// A reminder delivered a fixed time after the app was left.

#include <string>

#include "platform/data/Reflect.h"

namespace cr {

struct NotificationAfterClosed {
  std::string title = "quietHeron_notification_title";
  std::string body = "quietHeron_notification_body";
  int hours = 24;
  int minutes = 30;
  int seconds = 0;

  void Reflect(FieldVisitor& v) {
    v.Field("title", title);
    v.Field("body", body);
    v.Field("hours", hours);
    v.Field("minutes", minutes);
    v.Field("seconds", seconds);
  }
};

}  // namespace cr
