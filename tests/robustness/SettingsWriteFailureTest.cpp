// Settings writes that fail on a full disk: the old file stays as it was, the failure is logged,
// and the game goes on with the new value in memory.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "TempDir.h"
#include "platform/base/Log.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Settings.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs `body` in a child process (limits set there stay there); its exit code, or -1 when it died.
int InChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SettingsWriteFailureTest, AFullDiskKeepsTheOldFileAndTheGameGoesOn) {
  struct Case {
    const char* what;
    // Makes the next write fail; runs in the child after the store is open.
    std::function<void(const fs::path& dir)> fill;
    const char* reason;  // in the log line
  } cases[] = {
      // The temp file is the disk-full device: every write to it fails with ENOSPC.
      {"no space left", [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "settings.json.tmp"); },
       "No space left on device"},
      // Room for a few bytes only: the write stops half way.
      {"room for a few bytes",
       [](const fs::path&) {
         ::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{8, 8};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp("cr_settings_full");
    const fs::path dir = tmp.path();
    ASSERT_TRUE(Settings::Open(dir));
    Settings::SetInt("Level", 3);
    Settings::SetInt("totalCoin", 120);
    Settings::Close();
    const std::string before = ReadText(dir / "settings.json");

    int result = InChild([&] {
      Log::printEnabled = false;
      LogCapture log;
      if (!Settings::Open(dir)) return 10;
      c.fill(dir);
      Settings::SetInt("Level", 4);  // the game stores a level...
      c.fill(dir);
      if (Settings::Save()) return 11;
      if (!log.Contains("cannot write " + (dir / "settings.json").string(), LogLevel::Error)) return 12;
      if (!log.Contains(c.reason)) return 13;
      return Settings::GetInt("Level") == 4 ? 0 : 14;  // ...and plays on with it
    });
    EXPECT_EQ(result, 0) << "10: open, 11: save claimed success, 12/13: not logged as wanted, 14: value lost";

    // The old file is whole, with the old values; nothing half-written is left beside it.
    EXPECT_EQ(ReadText(dir / "settings.json"), before);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "settings.json.tmp")));
    ASSERT_TRUE(Settings::Open(dir));
    EXPECT_EQ(Settings::GetInt("Level"), 3);
    EXPECT_EQ(Settings::GetInt("totalCoin"), 120);
    Settings::Close();
  }
}

}  // namespace
}  // namespace cr::test
