// A writer killed at any moment while it stores settings leaves the old values or the new ones,
// never a mix or garbage, and the next store starts with them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "TempDir.h"
#include "platform/base/Log.h"
#include "platform/data/Settings.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

constexpr int kKeys = 5;
std::string Key(int i) { return "k" + std::to_string(i); }

// The child: finishes a round that a kill cut short, then writes round after round, one key at a
// time (each SetInt is one atomic write of the whole store), until it is killed.
[[noreturn]] void WriteForever(const fs::path& dir) {
  Log::printEnabled = false;
  if (!Settings::Open(dir)) ::_exit(3);
  int round = Settings::GetInt(Key(0));
  for (int i = 1; i < kKeys; ++i)
    if (Settings::GetInt(Key(i)) != round) Settings::SetInt(Key(i), round);
  for (;;) {
    ++round;
    for (int i = 0; i < kKeys; ++i) Settings::SetInt(Key(i), round);
  }
}

TEST(SettingsKillTest, AWriterKilledAtRandomMomentsLeavesOldOrNewValues) {
  TempDir tmp("cr_settings_kill");
  const fs::path dir = tmp.path() / "data";
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> delayUs(0, 10000);
  long previousTotal = 0;
  int killsAfterProgress = 0;

  for (int kill = 0; kill < 200; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteForever(dir);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    // A new store takes the file as it is: nothing was damaged or moved aside.
    LogCapture log;
    ASSERT_TRUE(Settings::Open(dir));
    EXPECT_FALSE(log.Contains("damaged")) << log.lines().front().text;
    ASSERT_FALSE(fs::exists(dir / "settings.json.bad"));
    // The values of one finished write: a round begun over keys that hold the one before.
    long total = 0;
    const int first = Settings::GetInt(Key(0));
    for (int i = 0; i < kKeys; ++i) {
      const int v = Settings::GetInt(Key(i));
      EXPECT_TRUE(v == first || v == first - 1) << Key(i) << " = " << v << ", " << Key(0) << " = " << first;
      if (i > 0) {
        EXPECT_LE(v, Settings::GetInt(Key(i - 1))) << Key(i);
      }
      total += v;
    }
    // Nothing that was stored is lost.
    EXPECT_GE(total, previousTotal);
    if (total > previousTotal) ++killsAfterProgress;
    previousTotal = total;
    Settings::Close();
    if (HasFailure()) return;
  }
  EXPECT_GT(killsAfterProgress, 0) << "no writer ever stored anything before it was killed";
}

}  // namespace
}  // namespace cr::test
