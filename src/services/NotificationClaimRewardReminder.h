#pragma once
// The series of reward-claim reminders: on fixed or randomly drawn days after today, at a fixed
// time of day.

#include <string>
#include <vector>

#include "platform/data/Reflect.h"

namespace cr {

struct NotificationClaimRewardReminder {
  // An inclusive range of days.
  struct Range {
    int x = 1;
    int y = 15;
    void Reflect(FieldVisitor& v) {
      v.Field("x", x);
      v.Field("y", y);
    }
  };

  bool isActive = false;
  bool randomizeDays = false;
  Range minMaxDaysAfterClose;
  int notificationCount = 5;
  std::vector<int> daysAfterClose;
  std::string title = "quietHeron_notification_title";
  std::string body = "quietHeron_notification_body";
  int hours = 12;
  int minutes = 30;
  int seconds = 0;

  void Reflect(FieldVisitor& v);
  // notificationCount distinct days of the range in drawing order; a count larger than the range
  // holds is capped at its size (logged), so the drawing always ends.
  std::vector<int> GetRandomDaysAfterClose() const;
};

}  // namespace cr
