/*
 * Picks the days on which reward reminders are due, by drawing again until enough different days
 * are found. The size of the range caps the count first, since the loop could not end otherwise.
 */
#include "services/NotificationClaimRewardReminder.h"

#include <algorithm>
#include <limits>

#include "platform/base/Log.h"
#include "platform/base/Random.h"

namespace cr {

void NotificationClaimRewardReminder::Reflect(FieldVisitor& v) {
  v.Field("isActive", isActive);
  v.Field("randomizeDays", randomizeDays);
  v.Field("minMaxDaysAfterClose", minMaxDaysAfterClose);
  v.Field("notificationCount", notificationCount);
  v.Field("daysAfterClose", daysAfterClose);
  v.Field("title", title);
  v.Field("body", body);
  v.Field("hours", hours);
  v.Field("minutes", minutes);
  v.Field("seconds", seconds);
}

std::vector<int> NotificationClaimRewardReminder::GetRandomDaysAfterClose() const {
  const int lo = minMaxDaysAfterClose.x, hi = minMaxDaysAfterClose.y;
  // Widened before subtracting, so a very wide range cannot overflow int. From 1 to 15 gives 15
  // days; a reversed range gives 0 and an empty result.
  const long long available = hi >= lo ? static_cast<long long>(hi) - lo + 1 : 0;
  long long count = std::max(notificationCount, 0);
  if (count > available) {
    Log::Warning("notifications: notificationCount {} is more than the {} days from {} to {}; {} drawn",
                 notificationCount, available, lo, hi, available);
    count = available;
  }
  std::vector<int> days;
  days.reserve(static_cast<size_t>(count));
  // Repeated days are dropped and drawn again. When hi is the largest int, hi + 1 would overflow,
  // so the bounds move down by one and the result back up.
  while (static_cast<long long>(days.size()) < count) {
    // Both ends included.
    const int d = hi == std::numeric_limits<int>::max() ? Random::Range(lo - 1, hi) + 1 : Random::Range(lo, hi + 1);
    if (std::find(days.begin(), days.end(), d) == days.end()) days.push_back(d);
  }
  return days;
}

}  // namespace cr
