// A writer killed at any moment while it stores the notification file leaves one of the states it
// wrote whole, never a mix or garbage, and the game starts over it as usual.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "SceneFixture.h"
#include "TempDir.h"
#include "platform/base/Log.h"
#include "platform/data/JsonReader.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/Settings.h"
#include "platform/services/LocalNotificationManager.h"
#include "services/NotificationManager.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

// The writer schedules in groups of three, marks the third to be rescheduled, then cancels all.
constexpr int kGroup = 3;
const std::vector<NotificationChannel> kChannels = {{"c0", "First", "one"}, {"c1", "Second", "two"}};

// The notification the writer schedules as its id-th: every field tells which one it is.
GameNotification Made(int id) {
  GameNotification n;
  n.title = "title " + std::to_string(id);
  n.body = std::string(static_cast<size_t>(40 + id % 200), static_cast<char>('a' + id % 26));
  n.group = kChannels[static_cast<size_t>(id % 2)].id;
  n.deliveryTime = {2026, 1 + id % 12, 1 + id % 28, id % 24, id % 60, 0};
  n.smallIcon = "s" + std::to_string(id);
  n.largeIcon = "l" + std::to_string(id);
  if (id % 2) n.badgeNumber = id;
  return n;
}

[[noreturn]] void WriteForever(Scene& scene, const fs::path& dir) {
  Log::printEnabled = false;
  if (!Settings::Open(dir)) ::_exit(3);
  LocalNotificationManager* m = scene.CreateObject("Writer")->AddComponent<LocalNotificationManager>();
  m->Initialize(kChannels);
  for (int id = 1;; ++id) {
    m->ScheduleNotification(Made(id));
    if (id % kGroup) continue;
    m->SetReschedule(id, true);
    m->CancelAllNotifications();
  }
}

// "" when `doc` is a state the writer wrote, else what is wrong with it.
std::string NotAWrittenState(const Json& doc) {
  Json channels = Json::array();
  for (const NotificationChannel& c : kChannels)
    channels.push_back({{"id", c.id}, {"name", c.name}, {"description", c.description}});
  if (!doc.is_object() || doc.size() != 2 || doc.value("channels", Json()) != channels) return "channels";
  const Json pending = doc.value("pending", Json());
  if (!pending.is_array() || pending.size() > static_cast<size_t>(kGroup)) return "pending list";
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!pending[i].is_object() || !pending[i].contains("id") || !pending[i]["id"].is_number_integer()) return "an id";
    const int id = pending[i]["id"].get<int>();
    const int first = pending[0]["id"].get<int>();
    if (first % kGroup != 1 || id != first + static_cast<int>(i)) return "ids " + pending.dump();
    const GameNotification n = Made(id);
    Json want = {{"id", id},          {"title", n.title}, {"body", n.body}, {"group", n.group},
                 {"deliveryTime", n.deliveryTime.ToString()}, {"smallIcon", n.smallIcon}, {"largeIcon", n.largeIcon}};
    want["badgeNumber"] = n.badgeNumber ? Json(*n.badgeNumber) : Json(nullptr);
    // Only the last of a full group is ever marked.
    want["reschedule"] = pending[i].value("reschedule", false) && id % kGroup == 0;
    if (pending[i] != want) return "entry " + std::to_string(id) + ": " + pending[i].dump();
  }
  return "";
}

class NotificationKillTest : public SceneFixture {};

TEST_F(NotificationKillTest, AWriterKilledAtRandomMomentsLeavesAWholeStateAndTheGameStartsOverIt) {
  TempDir tmp("cr_notification_kill");
  const fs::path dir = tmp.path() / "data";
  const fs::path file = dir / "notifications.json";
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> delayUs(0, 30000);
  int killsWithPending = 0, killsWithATempFile = 0;
  bool existed = false;
  Json lastStart;  // what the game's own start wrote after the previous kill

  for (int kill = 0; kill < 200; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteForever(scene(), dir);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    // Once written, the file is never missing: a new state replaces the old in one step.
    if (existed) {
      ASSERT_TRUE(fs::exists(file));
    }
    if (fs::exists(file)) {
      existed = true;
      Json doc;
      try {
        doc = JsonReader::ReadFile(file);
      } catch (const SceneDataError& e) {
        FAIL() << e.what();
      }
      if (doc != lastStart) {
        ASSERT_EQ(NotAWrittenState(doc), "");
      }
      if (!doc["pending"].empty()) ++killsWithPending;
    }
    if (fs::exists(dir / "notifications.json.tmp")) ++killsWithATempFile;

    // The game starts over whatever was left: no complaint, its own channels written whole.
    ASSERT_TRUE(Settings::Open(dir));
    LogCapture log;
    GameObject* go = Create("Notifications");
    go->SetActive(false);
    go->AddComponent<LocalNotificationManager>();
    go->AddComponent<NotificationManager>();
    go->SetActive(true);
    Tick();
    for (const LogLine& l : log.lines()) EXPECT_LT(l.level, LogLevel::Warning) << l.text;
    const Json started = JsonReader::ReadFile(file);
    EXPECT_EQ(started["channels"].size(), 3u);
    EXPECT_EQ(started["channels"][0]["id"], "game_channel0");
    EXPECT_TRUE(started["pending"].empty());
    lastStart = started;
    EXPECT_FALSE(fs::exists(dir / "notifications.json.tmp")) << "a killed write's temp file outlived the start";
    scene().DestroyImmediate(go);
    Settings::Close();
    if (HasFailure()) return;
  }
  // The kills landed in the middle of the work, not only before the first write.
  EXPECT_GT(killsWithPending, 0);
  std::printf("kills with notifications pending: %d of 200, with a temp file left: %d\n", killsWithPending,
              killsWithATempFile);
}

}  // namespace
}  // namespace cr::test
