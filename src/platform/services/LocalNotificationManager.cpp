/*
 * Holds channels and pending entries in memory and mirrors them to disk. Each changing method
 * updates its vector first and then calls Write, which rebuilds the whole document from both.
 * Nothing here reads the file back, so memory is the source and the file its copy.
 */
#include "platform/services/LocalNotificationManager.h"

#include "platform/base/Log.h"
#include "platform/data/Assets.h"
#include "platform/scene/Registry.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/EventLog.h"

namespace cr {

std::filesystem::path LocalNotificationManager::File() {
  std::filesystem::path dir = EventLog::DataFolder();
  return dir.empty() ? dir : dir / "notifications.json";
}

// Pending entries are kept when channels are registered again.
void LocalNotificationManager::Initialize(const std::vector<NotificationChannel>& channels) {
  channels_ = channels;
  initialised_ = true;
  Write();
}

std::optional<GameNotification> LocalNotificationManager::CreateNotification() const {
  if (!initialised_) return std::nullopt;
  return GameNotification{};
}

int LocalNotificationManager::ScheduleNotification(const GameNotification& notification) {
  // Ids count up from 1 and are not reused, even after a cancel-all, so an old id cannot match a
  // newer entry.
  pending_.push_back({nextId_++, notification, false});
  Write();
  return pending_.back().id;
}

// An unknown id changes no entry, though the file is still rewritten.
void LocalNotificationManager::SetReschedule(int id, bool reschedule) {
  for (Pending& p : pending_)
    if (p.id == id) p.reschedule = reschedule;
  Write();
}

void LocalNotificationManager::CancelAllNotifications() {
  pending_.clear();
  Write();
}

void LocalNotificationManager::Write() const {
  const std::filesystem::path file = File();
  if (file.empty()) return;
  Json channels = Json::array();
  for (const NotificationChannel& c : channels_)
    channels.push_back({{"id", c.id}, {"name", c.name}, {"description", c.description}});
  Json pending = Json::array();
  for (const Pending& p : pending_) {
    const GameNotification& n = p.notification;
    Json entry = {{"id", p.id},
                  {"title", n.title},
                  {"body", n.body},
                  {"group", n.group},
                  {"deliveryTime", n.deliveryTime.ToString()},
                  {"smallIcon", n.smallIcon},
                  {"largeIcon", n.largeIcon}};
    // A missing badge number is written as null, so each entry has the same keys.
    entry["badgeNumber"] = n.badgeNumber ? Json(*n.badgeNumber) : Json(nullptr);
    entry["reschedule"] = p.reschedule;
    pending.push_back(std::move(entry));
  }
  std::string why;
  // A failed write is only logged: the change stays in memory and goes out with the next
  // successful one.
  if (!WriteFileAtomically(file, Json{{"channels", channels}, {"pending", pending}}.dump(2) + "\n", why))
    Log::Error("notifications: cannot write {} ({})", file.string(), why);
}

CR_COMPONENT(LocalNotificationManager) {}

}  // namespace cr
