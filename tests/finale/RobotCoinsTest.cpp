#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "TempDir.h"
#include "app/PlayLevels.h"
#include "platform/data/Assets.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"

namespace cr::app {
namespace {

// The bot plays shipped levels from their start, as `--start-level N` does: every level it wins
// ends with the robot thrown through the end buildings, and the floors the robot breaks pay coins.
// Coins come from nothing else, so a won level with none means the robot met no floor.
class RobotCoinsTest : public ::testing::Test {
 protected:
  RobotCoinsTest() : dir_("cr_robot_coins"), root_(Assets::root()), width_(Screen::width), height_(Screen::height) {}
  ~RobotCoinsTest() override {
    Settings::Close();
    Assets::SetRoot(root_);
    Screen::width = width_;
    Screen::height = height_;
  }

  LevelReport Play(int level, uint64_t seed) {
    SimOptions o;
    o.assets = (std::filesystem::path(CR_SOURCE_DIR) / "assets").string();
    o.dataDir = (dir_.path() / ("data" + std::to_string(++serial_))).string();
    o.seed = seed;
    o.mode = SimMode::Bot;
    o.startLevel = level;
    o.frames = 7200;
    return PlayLevels(o, nullptr).at(0);
  }

  test::TempDir dir_;
  int serial_ = 0;

 private:
  std::filesystem::path root_;
  int width_, height_;
};

TEST_F(RobotCoinsTest, EveryLevelTheBotWinsPaysForTheFloorsTheRobotBroke) {
  struct Case {
    int level;
    uint64_t seed;
  };
#if defined(__SANITIZE_ADDRESS__)
  const Case cases[] = {{1, 1}};  // a level plays about ten times slower here
#else
  const Case cases[] = {{1, 1}, {1, 2}, {4, 1}, {7, 2}, {11, 1}};
#endif
  int wins = 0;
  for (const Case& c : cases) {
    const LevelReport r = Play(c.level, c.seed);
    std::ostringstream line;
    line << "level " << c.level << " seed " << c.seed << ": " << r.templateName << " " << r.outcome << ", " << r.coins
         << " coins, " << r.floorsBroken << " floors broken";
    if (r.outcome != "win") continue;
    ++wins;
    EXPECT_GT(r.coins, 0) << line.str();
    // Each coin is a floor broken, by the robot, within the level's count of broken floors.
    EXPECT_LE(r.coins, r.floorsBroken) << line.str();
  }
  EXPECT_GT(wins, 0) << "the bot won none of the levels, so nothing was checked";
}

}  // namespace
}  // namespace cr::app
