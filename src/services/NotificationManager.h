#pragma once
// Schedules the game's local notifications each time the app goes to the background: everything
// scheduled before is cancelled, then reminders after closing, dated events and the reward series
// are scheduled afresh through the platform manager on the same object.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/services/LocalDateTime.h"
#include "services/NotificationAfterClosed.h"
#include "services/NotificationClaimRewardReminder.h"
#include "services/NotificationEvent.h"

namespace cr {

class LocalNotificationManager;

class NotificationManager : public Component {
 public:
  static constexpr const char* ChannelId = "game_channel0";
  static constexpr const char* ReminderChannelId = "reminder_channel1";
  static constexpr const char* NewsChannelId = "news_channel2";

  NotificationClaimRewardReminder claimRewardReminder;
  std::vector<NotificationAfterClosed> notificationsAfterClosed;
  std::vector<NotificationEvent> notificationEvents;
  Ref<LocalNotificationManager> manager;
  std::string retentionIconName = "icon_0";
  std::string retentionLargeIconName = "icon_1";
  std::string eventIconName = "alarm";
  std::string eventLargeIconName = "icon_1";
  // "Now"; tests pin it.
  std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };

  void Reflect(FieldVisitor& v) override;
  // Finds the platform manager on this object.
  void Awake() override;
  // Registers the three channels, the first time only: before the first frame, so that an app
  // sent to the background at once still schedules its reminders.
  void OnEnable() override;
  // Going to the background: cancel everything, schedule afresh.
  void OnApplicationPause(bool paused) override;

  void ScheduleCurrentNotifications();
  void RetentionReminderTest(const std::string& title, const std::string& body, const LocalDateTime& deliveryTime);
  void EventAlarmTest(const std::string& title, const std::string& body, const LocalDateTime& deliveryTime);
  void SendNotification(const std::string& title, const std::string& body, const LocalDateTime& deliveryTime,
                        std::optional<int> badgeNumber, bool reschedule, const std::string& channelId,
                        const std::string& smallIcon, const std::string& largeIcon);

 private:
  bool channelsRegistered_ = false;
};

}  // namespace cr
