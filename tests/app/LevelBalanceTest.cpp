#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/PlayLevels.h"
#include "platform/data/Assets.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"

namespace cr::app {
namespace {

// The shipped levels played headless by the three headless players: the bot must win them, a
// player who never steers must lose the first at the robot, and a careless one must lose most.
// Each case plays one level from its start over a fresh data folder, as `--start-level N` does.
class LevelBalanceTest : public ::testing::Test {
 protected:
  LevelBalanceTest() : dir_("cr_level_balance"), root_(Assets::root()), width_(Screen::width), height_(Screen::height) {}
  ~LevelBalanceTest() override {
    Settings::Close();
    Assets::SetRoot(root_);
    Screen::width = width_;
    Screen::height = height_;
  }

  LevelReport Play(SimMode mode, int level, uint64_t seed) {
    SimOptions o;
    o.assets = (std::filesystem::path(CR_SOURCE_DIR) / "assets").string();
    o.dataDir = (dir_.path() / ("data" + std::to_string(++serial_))).string();
    o.seed = seed;
    o.mode = mode;
    o.startLevel = level;
    // Every shipped level ends well inside two minutes of play; a stuck run is a timeout.
    o.frames = 7200;
    return PlayLevels(o, nullptr).at(0);
  }

  static std::string Line(const LevelReport& r, uint64_t seed) {
    std::ostringstream s;
    s << "  seed " << seed << ": " << r.templateName << " " << r.outcome << " after " << r.frames
      << " frames, size " << r.finalSize << (r.crashed ? ", crashed" : "") << "\n";
    return s.str();
  }

  test::TempDir dir_;
  int serial_ = 0;

 private:
  std::filesystem::path root_;
  int width_, height_;
};

class BotWinsLevel : public LevelBalanceTest, public ::testing::WithParamInterface<int> {};

// The seeds each figure is held on: the bot may lose one of them, no more. Under the sanitizers a
// level plays about ten times slower, so that build holds the figures on the first three seeds.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kSeeds[] = {1, 2, 3};
#else
constexpr uint64_t kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
#endif

TEST_P(BotWinsLevel, OnAllButAtMostOneSeed) {
  const int level = GetParam();
  int wins = 0;
  std::string table;
  for (uint64_t seed : kSeeds) {
    const LevelReport r = Play(SimMode::Bot, level, seed);
    EXPECT_EQ(r.level, level);
    if (r.outcome == "win") ++wins;
    table += Line(r, seed);
  }
  EXPECT_GE(wins, static_cast<int>(std::size(kSeeds)) - 1) << "level " << level << ":\n" << table;
}

INSTANTIATE_TEST_SUITE_P(Levels, BotWinsLevel, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

TEST_F(LevelBalanceTest, AnIdlePlayerLosesTheFirstLevelAtTheRobotOnEverySeed) {
  for (uint64_t seed : kSeeds) {
    const LevelReport r = Play(SimMode::Idle, 1, seed);
    // At the robot: no crash on the way, no minigame (too small to punch), then the laser's loss.
    EXPECT_EQ(r.outcome, "fail") << Line(r, seed);
    EXPECT_FALSE(r.crashed) << Line(r, seed);
    EXPECT_FALSE(r.punchScore.has_value()) << Line(r, seed);
    EXPECT_EQ(r.events, (std::vector<std::string>{"Start:1", "Lose:1"})) << Line(r, seed);
  }
}

TEST_F(LevelBalanceTest, ACarelessPlayerLosesAtLeastHalfOfLevelsThreeToTen) {
  for (uint64_t seed : {kSeeds[0], kSeeds[1]}) {
    int losses = 0, played = 0;
    std::string table;
    for (int level = 3; level <= 10; ++level) {
      const LevelReport r = Play(SimMode::Wander, level, seed);
      ++played;
      if (r.outcome != "win") ++losses;
      table += Line(r, seed);
    }
    EXPECT_GE(2 * losses, played) << table;
  }
}

}  // namespace
}  // namespace cr::app
