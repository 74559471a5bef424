// Every file the game writes in its data folder, on a read-only folder and on a disk that fills up
// half way through a write: the failure is logged, the file keeps exactly what it held, and the
// game goes on with the new values in memory.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "SceneFixture.h"
#include "TempDir.h"
#include "platform/base/Log.h"
#include "platform/data/Settings.h"
#include "platform/services/EventLog.h"
#include "platform/services/LocalNotificationManager.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

GameNotification Reminder(const std::string& title) {
  GameNotification n;
  n.title = title;
  n.body = "Come back, the city is still standing and the robot is waiting for you";
  n.group = "reminder_channel1";
  n.deliveryTime = {2026, 12, 24, 18, 30, 0};
  return n;
}

class DataFolderWriteFailureTest : public SceneFixture {
 protected:
  // Runs `body` in a child process (limits and a changed user stay there); its exit code, or -1.
  static int InChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(DataFolderWriteFailureTest, EveryWriterKeepsItsWholeFileAndTheGameGoesOn) {
  struct Writer {
    const char* what;
    const char* file;  // in the data folder
    bool appends;      // adds to the file rather than replacing it through a temp file
    // Writes the file's first content; in the test process, the store open.
    std::function<void(Scene&)> first;
    // The write that fails; in the child. Returns 0 when the game goes on as it should.
    std::function<int(Scene&)> second;
    const char* logged;
  };
  const Writer writers[] = {
      {"settings", "settings.json", false, [](Scene&) { Settings::SetInt("Level", 3); },
       [](Scene&) {
         Settings::SetInt("Level", 4);
         if (Settings::Save()) return 20;
         return Settings::GetInt("Level") == 4 ? 0 : 21;
       },
       "settings: cannot write"},
      {"notifications", "notifications.json", false,
       [](Scene& scene) {
         auto* m = scene.CreateObject("Notifications")->AddComponent<LocalNotificationManager>();
         m->Initialize({{"reminder_channel1", "Reminders", "Reminders"}});
         m->ScheduleNotification(Reminder("first"));
       },
       [](Scene& scene) {
         auto* m = scene.FindObject("Notifications")->GetComponent<LocalNotificationManager>();
         m->ScheduleNotification(Reminder("second"));
         return m->pending().size() == 2 ? 0 : 21;
       },
       "notifications: cannot write"},
      {"analytics", "analytics/usage.jsonl", true,
       [](Scene&) { EventLog("usage").Append({{"event", "Start"}, {"level", "3"}}); },
       [](Scene&) {
         EventLog log("usage");
         return log.Append({{"event", "Win"}, {"level", "3"}, {"coins", "120"}}) ? 20 : 0;
       },
       "cannot write analytics events to"},
  };
  struct Failure {
    const char* what;
    // Makes the data folder fail; in the child, before the second write.
    std::function<int(const fs::path& dir, const fs::path& file, bool appends)> apply;
  };
  const Failure failures[] = {
      // Room for a few bytes of the new file, or past the end of a file added to: the write
      // stops half way.
      {"disk full half way",
       [](const fs::path&, const fs::path& file, bool appends) {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlim_t room = (appends ? static_cast<rlim_t>(fs::file_size(file)) : 0) + 8;
         rlimit limit{room, room};
         return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 30;
       }},
      // The folder and its files read-only; as root, whom permission bits do not stop, the
      // child becomes an ordinary user first.
      {"read-only folder",
       [](const fs::path& dir, const fs::path& file, bool) {
         ::chmod(file.c_str(), 0444);
         ::chmod(file.parent_path().c_str(), 0555);
         ::chmod(dir.c_str(), 0555);
         if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 31;
         return ::access(dir.c_str(), W_OK) == 0 ? 32 : 0;
       }},
  };

  for (const Failure& f : failures) {
    for (const Writer& w : writers) {
      SCOPED_TRACE(std::string(w.what) + ", " + f.what);
      TempDir tmp("cr_write_failure");
      ::chmod(tmp.path().c_str(), 0755);  // the ordinary user must reach the data folder
      const fs::path dir = tmp.path() / "data";
      const fs::path file = dir / w.file;
      ASSERT_TRUE(Settings::Open(dir));
      w.first(scene());
      Settings::Close();
      ASSERT_TRUE(fs::exists(file));
      const std::string before = ReadText(file);

      const int result = InChild([&] {
        Log::printEnabled = false;
        if (!Settings::Open(dir)) return 10;
        if (int failed = f.apply(dir, file, w.appends)) return failed;
        LogCapture log;
        if (int wrong = w.second(scene())) return wrong;
        return log.Contains(w.logged, LogLevel::Error) ? 0 : 12;
      });
      EXPECT_EQ(result, 0) << "10: open, 12: not logged, 20: success claimed, 21: the new value lost, 3x: setup";

      ::chmod(dir.c_str(), 0755);
      ::chmod(file.parent_path().c_str(), 0755);
      EXPECT_EQ(ReadText(file), before) << "the file changed under a failed write";
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        EXPECT_NE(e.path().extension(), ".tmp") << "a temp file was left behind";
      if (GameObject* go = scene().FindObject("Notifications")) scene().DestroyImmediate(go);
    }
  }
}

}  // namespace
}  // namespace cr::test
