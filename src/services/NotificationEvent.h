#pragma once
// A notification at a fixed local calendar date and time. The defaults are no valid date: scene
// data must set them.

#include <string>

#include "platform/data/Reflect.h"

namespace cr {

struct NotificationEvent {
  std::string title = "quietHeron_notification_title";
  std::string body = "quietHeron_notification_body";
  int year = 0;
  int month = 0;
  int day = 0;
  int hours = 24;
  int minutes = 30;
  int seconds = 0;

  void Reflect(FieldVisitor& v) {
    v.Field("title", title);
    v.Field("body", body);
    v.Field("year", year);
    v.Field("month", month);
    v.Field("day", day);
    v.Field("hours", hours);
    v.Field("minutes", minutes);
    v.Field("seconds", seconds);
  }
};

}  // namespace cr
