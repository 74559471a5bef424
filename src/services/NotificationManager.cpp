/*
 * Turns the configured reminders into platform notifications. Awake has to find the platform
 * manager before OnEnable registers channels with it, and pausing then leads through
 * ScheduleCurrentNotifications to SendNotification. The two methods in between differ in the
 * channel and icons they choose.
 */
#include "services/NotificationManager.h"

#include "core/Singleton.h"
#include "platform/base/Log.h"
#include "platform/scene/Registry.h"
#include "platform/services/LocalNotificationManager.h"

namespace cr {

void NotificationManager::Reflect(FieldVisitor& v) {
  v.Field("claimRewardReminder", claimRewardReminder);
  v.Field("notificationsAfterClosed", notificationsAfterClosed);
  v.Field("notificationEvents", notificationEvents);
  v.Field("retentionIconName", retentionIconName);
  v.Field("retentionLargeIconName", retentionLargeIconName);
  v.Field("eventIconName", eventIconName);
  v.Field("eventLargeIconName", eventLargeIconName);
}

void NotificationManager::Awake() { manager = GetComponent<LocalNotificationManager>(); }

void NotificationManager::OnEnable() {
  // Enabling the component again must not register the channels a second time.
  if (channelsRegistered_) return;
  channelsRegistered_ = true;
  Need(manager.get(), "the LocalNotificationManager on this object")
      .Initialize({{ChannelId, "Game Alerts", "Game notifications"},
                   {NewsChannelId, "News", "News and Events"},
                   {ReminderChannelId, "Reminders", "Reminders"}});
}

void NotificationManager::OnApplicationPause(bool paused) {
  // Returning to the foreground changes nothing. On leaving, the cancel must come first: it would
  // otherwise remove the new notifications too, and without it each pause would add another set.
  if (!paused) return;
  Need(manager.get(), "the LocalNotificationManager on this object").CancelAllNotifications();
  ScheduleCurrentNotifications();
}

void NotificationManager::ScheduleCurrentNotifications() {
  // The clock is read once, so the reminders of one pass count from the same moment.
  const LocalDateTime now = LocalDateTime::FromTime(clock());
  // With the default 24 hours and 30 minutes, leaving at 18:00 on Monday gives 18:30 on Tuesday.
  for (const NotificationAfterClosed& n : notificationsAfterClosed)
    RetentionReminderTest(n.title, n.body, now.Plus(0, n.hours, n.minutes, n.seconds));
  for (size_t i = 0; i < notificationEvents.size(); ++i) {
    const NotificationEvent& e = notificationEvents[i];
    const LocalDateTime at{e.year, e.month, e.day, e.hours, e.minutes, e.seconds};
    // A bad date costs just its own event; the loop goes on, and the index in the warning points
    // to the entry in scene data.
    if (!at.Valid()) {
      Log::Warning("notifications: notificationEvents[{}] \"{}\": {} is not a valid local date and time; skipped", i,
                   e.title, at.ToString());
      continue;
    }
    EventAlarmTest(e.title, e.body, at);
  }
  const NotificationClaimRewardReminder& r = claimRewardReminder;
  // The reward series comes last, so returning here skips nothing else.
  if (!r.isActive) return;
  const std::vector<int> days = r.randomizeDays ? r.GetRandomDaysAfterClose() : r.daysAfterClose;
  // Counting from midnight makes the time of day independent of when the app was left. With the
  // default 12:30, day 1 is tomorrow at 12:30, even after leaving at 23:00.
  const LocalDateTime base = now.Midnight().Plus(0, r.hours, r.minutes, r.seconds);
  for (int d : days) EventAlarmTest(r.title, r.body, base.Plus(d, 0, 0, 0));
}

void NotificationManager::RetentionReminderTest(const std::string& title, const std::string& body,
                                                const LocalDateTime& deliveryTime) {
  SendNotification(title, body, deliveryTime, std::nullopt, false, ReminderChannelId, retentionIconName,
                   retentionLargeIconName);
}

// Reward reminders come through here as well as dated events, so they share the event icons and
// the general channel.
void NotificationManager::EventAlarmTest(const std::string& title, const std::string& body,
                                         const LocalDateTime& deliveryTime) {
  SendNotification(title, body, deliveryTime, std::nullopt, false, ChannelId, eventIconName, eventLargeIconName);
}

void NotificationManager::SendNotification(const std::string& title, const std::string& body,
                                           const LocalDateTime& deliveryTime, std::optional<int> badgeNumber,
                                           bool reschedule, const std::string& channelId,
                                           const std::string& smallIcon, const std::string& largeIcon) {
  LocalNotificationManager& m = Need(manager.get(), "the LocalNotificationManager on this object");
  std::optional<GameNotification> n = m.CreateNotification();
  // When the platform manager supplies no notification, this one is dropped without a message.
  if (!n) return;
  n->title = title;
  n->body = body;
  n->group = channelId.empty() ? ChannelId : channelId;
  n->deliveryTime = deliveryTime;
  n->smallIcon = smallIcon;
  n->largeIcon = largeIcon;
  if (badgeNumber) n->badgeNumber = badgeNumber;
  // The reschedule flag is set on the result of scheduling, so the notification must be filled in
  // and scheduled first.
  m.SetReschedule(m.ScheduleNotification(*n), reschedule);
}

CR_COMPONENT(NotificationManager) {}

}  // namespace cr
