/*
 * Sends pause messages to a scene holding both notification managers and checks what ends up
 * pending in memory and in notifications.json. The fixture opens the settings on a temporary
 * folder, adds both components to an inactive object, gives the manager a clock that reads the
 * test's own moment, then activates the object and runs one frame. A typical test fills the
 * manager's public fields, sends a pause and compares the platform's pending list, so delivery
 * times are exact and do not depend on the day of the run.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "TempDir.h"
#include "platform/base/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/Settings.h"
#include "platform/services/LocalNotificationManager.h"
#include "services/NotificationManager.h"

namespace cr::test {
namespace {

// A moment given in local time.
std::chrono::system_clock::time_point Local(int y, int mo, int d, int h, int mi) {
  // tm counts years from 1900 and months from 0, so 2026 and 3 are stored as 126 and 2.
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  // A negative value makes mktime work out whether daylight saving applies on that date. The 0
  // left by the initializer would claim standard time and could move a summer moment by an hour.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class NotificationTest : public SceneFixture {
 protected:
  NotificationTest() : data_("cr_notifications") {
    Settings::Open(data_.path());
    GameObject* go = Create("Notifications");
    // The object stays inactive while it is built, so the clock is already replaced when the
    // components wake.
    go->SetActive(false);
    platform = go->AddComponent<LocalNotificationManager>();
    manager = go->AddComponent<NotificationManager>();
    // The lambda reads the member at each call, so a test moves time simply by assigning now.
    manager->clock = [this] { return now; };
    go->SetActive(true);
    Tick();  // channels registered
  }
  // The body runs before the members are destroyed, so the settings are closed while data_ still
  // exists.
  ~NotificationTest() override { Settings::Close(); }
  // Keeps the order of the pending list, so comparisons with it also check the order of
  // scheduling.
  std::vector<std::string> Times() const {
    std::vector<std::string> out;
    for (const auto& p : platform->pending()) out.push_back(p.notification.deliveryTime.ToString());
    return out;
  }
  // Parses the file afresh at each call, which shows what has been saved by then and not what is
  // only in memory.
  Json File() const {
    std::ifstream in(data_.path() / "notifications.json");
    return Json::parse(in);
  }

  TempDir data_;
  std::chrono::system_clock::time_point now = Local(2026, 3, 10, 18, 45);
  LocalNotificationManager* platform = nullptr;
  NotificationManager* manager = nullptr;
};

TEST_F(NotificationTest, ChannelsAreRegisteredInOrder) {
  ASSERT_EQ(platform->channels().size(), 3u);
  EXPECT_EQ(platform->channels()[0].id, "game_channel0");
  EXPECT_EQ(platform->channels()[0].name, "Game Alerts");
  EXPECT_EQ(platform->channels()[1].id, "news_channel2");
  EXPECT_EQ(platform->channels()[2].id, "reminder_channel1");
  EXPECT_EQ(File()["channels"].size(), 3u);
}

// The app may be sent to the background before its first frame has run.
TEST_F(NotificationTest, APauseBeforeTheFirstFrameStillSchedules) {
  // A second pair of managers is needed because the fixture's own has already had its first frame.
  // No Tick comes between activation and the pause here.
  GameObject* go = Create("Notifications2");
  go->SetActive(false);
  auto* early = go->AddComponent<LocalNotificationManager>();
  auto* m = go->AddComponent<NotificationManager>();
  m->clock = [this] { return now; };
  m->notificationsAfterClosed = {NotificationAfterClosed{}};
  go->SetActive(true);
  scene().SendApplicationPause(true);
  EXPECT_EQ(early->channels().size(), 3u);
  ASSERT_EQ(early->pending().size(), 1u);
  EXPECT_EQ(early->pending()[0].notification.deliveryTime.ToString(), "2026-03-11T19:15:00");
}

TEST_F(NotificationTest, EachPauseReplacesTheScheduleFromItsOwnMoment) {
  manager->notificationsAfterClosed = {NotificationAfterClosed{}};  // 24 h 30 min
  manager->claimRewardReminder.isActive = true;
  // Days count from the calendar date of the pause, each at 12:30. Day 0 gives 12:30 on 10 March,
  // which is already past at 18:45 and is still listed.
  manager->claimRewardReminder.daysAfterClose = {1, 0};
  scene().SendApplicationPause(true);
  EXPECT_EQ(Times(), (std::vector<std::string>{"2026-03-11T19:15:00", "2026-03-11T12:30:00", "2026-03-10T12:30:00"}));
  scene().SendApplicationPause(false);  // nothing on resume
  EXPECT_EQ(platform->pending().size(), 3u);

  // Adding 24 h 30 min to 23:50 crosses two midnights and lands on 12 March at 00:20. The
  // reminders keep their times because the date of the pause is the same, and the count stays at
  // three because the old schedule is dropped first.
  now = Local(2026, 3, 10, 23, 50);
  scene().SendApplicationPause(true);
  EXPECT_EQ(Times(), (std::vector<std::string>{"2026-03-12T00:20:00", "2026-03-11T12:30:00", "2026-03-10T12:30:00"}));
  const Json file = File();
  ASSERT_EQ(file["pending"].size(), 3u);
  EXPECT_EQ(file["pending"][0]["deliveryTime"], "2026-03-12T00:20:00");
  EXPECT_EQ(file["pending"][0]["group"], "reminder_channel1");
  EXPECT_EQ(file["pending"][0]["smallIcon"], "icon_0");
  EXPECT_EQ(file["pending"][1]["group"], "game_channel0");
  EXPECT_EQ(file["pending"][1]["smallIcon"], "alarm");
  EXPECT_EQ(file["pending"][1]["reschedule"], false);
}

TEST_F(NotificationTest, DatedEventsNeedARealDate) {
  NotificationEvent good;
  good.title = "Spring";
  good.year = 2026, good.month = 4, good.day = 1, good.hours = 9, good.minutes = 0;
  NotificationEvent defaults;  // year 0, hour 24
  defaults.title = "Unset";
  // Copied from the good event, so the date alone makes it fail. mktime by itself would quietly
  // turn 30 February into 2 March.
  NotificationEvent feb30 = good;
  feb30.title = "Feb30";
  feb30.month = 2, feb30.day = 30;
  // The good event stands between two bad ones: a refused entry must not stop those after it, and
  // the logged indices 0 and 2 are positions in this list.
  manager->notificationEvents = {defaults, good, feb30};
  LogCapture log;
  scene().SendApplicationPause(true);
  EXPECT_EQ(Times(), (std::vector<std::string>{"2026-04-01T09:00:00"}));
  EXPECT_EQ(platform->pending()[0].notification.group, "game_channel0");
  EXPECT_TRUE(log.Contains("notificationEvents[0] \"Unset\""));
  EXPECT_TRUE(log.Contains("notificationEvents[2] \"Feb30\": 2026-02-30T09:00:00 is not a valid local date"));
}

TEST_F(NotificationTest, RandomDaysAreDistinctAndACountBeyondTheRangeIsCapped) {
  NotificationClaimRewardReminder r;  // defaults: five days of 1..15
  // The days are drawn at random, so one round could be distinct by luck.
  for (int round = 0; round < 20; ++round) {
    const std::vector<int> days = r.GetRandomDaysAfterClose();
    ASSERT_EQ(days.size(), 5u);
    EXPECT_EQ(std::set<int>(days.begin(), days.end()).size(), 5u);
    for (int d : days) EXPECT_TRUE(d >= 1 && d <= 15) << d;
  }
  r.minMaxDaysAfterClose = {2, 4};
  // Both ends count, so 2 to 4 holds three days and a request for nine yields just those three.
  r.notificationCount = 9;
  LogCapture log;
  const std::vector<int> days = r.GetRandomDaysAfterClose();
  EXPECT_EQ(std::set<int>(days.begin(), days.end()), (std::set<int>{2, 3, 4}));
  EXPECT_TRUE(log.Contains("notificationCount 9 is more than the 3 days from 2 to 4"));
  r.minMaxDaysAfterClose = {5, 1};  // an empty range draws nothing
  EXPECT_TRUE(r.GetRandomDaysAfterClose().empty());
}

TEST_F(NotificationTest, InactiveOrEmptySeriesScheduleNothing) {
  manager->claimRewardReminder.daysAfterClose = {1, 2};
  scene().SendApplicationPause(true);
  EXPECT_TRUE(platform->pending().empty());
  manager->claimRewardReminder.isActive = true;
  manager->claimRewardReminder.daysAfterClose.clear();
  scene().SendApplicationPause(true);
  EXPECT_TRUE(platform->pending().empty());
  // With random days the series draws its own, so the cleared list no longer matters and the
  // default count of five applies.
  manager->claimRewardReminder.randomizeDays = true;
  scene().SendApplicationPause(true);
  EXPECT_EQ(platform->pending().size(), 5u);
  EXPECT_EQ(File()["pending"].size(), 5u);
}

TEST_F(NotificationTest, AnEmptyChannelFallsBackToTheGameChannel) {
  manager->SendNotification("t", "b", {2026, 5, 1, 8, 0, 0}, 3, true, "", "s", "l");
  ASSERT_EQ(platform->pending().size(), 1u);
  const auto& p = platform->pending()[0];
  EXPECT_EQ(p.notification.group, "game_channel0");
  EXPECT_EQ(p.notification.badgeNumber, 3);
  EXPECT_TRUE(p.reschedule);
  // Cancelling must reach the saved file as well as the list in memory.
  platform->CancelAllNotifications();
  EXPECT_TRUE(File()["pending"].empty());
}

}  // namespace
}  // namespace cr::test
