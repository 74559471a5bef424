#pragma once
// The platform's local notification manager. The local backend keeps the registered channels and
// the pending notifications in notifications.json in the data folder, rewritten atomically at
// every change; without a data folder they live in memory only.

#include <filesystem>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/services/GameNotification.h"

namespace cr {

class LocalNotificationManager : public Component {
 public:
  struct Pending {
    int id = 0;
    GameNotification notification;
    bool reschedule = false;
  };

  // Registers the channels (replacing any registered before).
  void Initialize(const std::vector<NotificationChannel>& channels);
  // A new, empty notification record; none before Initialize.
  std::optional<GameNotification> CreateNotification() const;
  // Schedules a copy of the record; returns the pending entry's id.
  int ScheduleNotification(const GameNotification& notification);
  // Sets a pending entry's reschedule flag.
  void SetReschedule(int id, bool reschedule);
  // The platform layer's cancel-all: no notification stays pending.
  void CancelAllNotifications();

  const std::vector<NotificationChannel>& channels() const { return channels_; }
  const std::vector<Pending>& pending() const { return pending_; }
  // notifications.json in the data folder; empty without one.
  static std::filesystem::path File();

 private:
  void Write() const;
  bool initialised_ = false;
  int nextId_ = 1;
  std::vector<NotificationChannel> channels_;
  std::vector<Pending> pending_;
};

}  // namespace cr
