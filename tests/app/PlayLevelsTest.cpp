#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/InputFile.h"
#include "app/PlayLevels.h"
#include "city/BuildingScript.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "platform/data/Assets.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace cr::app {
namespace {

// The shipped game played headless over fresh data folders; the engine's globals the runner sets
// are put back afterwards.
class PlayLevelsTest : public ::testing::Test {
 protected:
  PlayLevelsTest() : dir_("cr_play_levels"), root_(Assets::root()), width_(Screen::width), height_(Screen::height) {}
  ~PlayLevelsTest() override {
    Settings::Close();
    Assets::SetRoot(root_);
    Screen::width = width_;
    Screen::height = height_;
  }

  // Options for a run over a data folder of its own.
  SimOptions Options(uint64_t seed, SimMode mode = SimMode::Idle) {
    SimOptions o;
    o.assets = (std::filesystem::path(CR_SOURCE_DIR) / "assets").string();
    o.dataDir = Fresh("data").string();
    o.seed = seed;
    o.mode = mode;
    return o;
  }

  std::filesystem::path Fresh(const std::string& name) { return dir_.path() / (name + std::to_string(++serial_)); }

  // The report without its wall-clock figures, which differ from run to run.
  static std::string Untimed(const LevelReport& r) {
    nlohmann::ordered_json j = r.ToJson();
    j.erase("wall_ms");
    j.erase("frame_ms");
    return j.dump();
  }
  static std::vector<std::string> Untimed(const std::vector<LevelReport>& reports) {
    std::vector<std::string> out;
    for (const LevelReport& r : reports) out.push_back(Untimed(r));
    return out;
  }

  test::TempDir dir_;
  int serial_ = 0;

 private:
  std::filesystem::path root_;
  int width_, height_;
};

TEST_F(PlayLevelsTest, SameSeedAndFreshDataFoldersGiveTheSameRunButTimings) {
  SimOptions o = Options(11, SimMode::Wander);
  o.levels = 2;
  o.frames = 600;
  std::ostringstream lines;
  const std::vector<LevelReport> first = PlayLevels(o, &lines);
  o.dataDir = Fresh("data").string();
  const std::vector<LevelReport> second = PlayLevels(o, nullptr);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(Untimed(first), Untimed(second));
  // The JSON lines are the reports, one a line, as they were played.
  EXPECT_EQ(lines.str(), first[0].ToJson().dump() + "\n" + first[1].ToJson().dump() + "\n");
  // A careless finger steers: the run is not the same as one nobody touched for as long.
  SimOptions idle = Options(11);
  idle.frames = first[0].frames;
  EXPECT_NE(PlayLevels(idle, nullptr)[0].stateHash, first[0].stateHash);
}

TEST_F(PlayLevelsTest, ARecordedRunReplaysToTheSameStateHash) {
  struct Case {
    const char* what;
    SimMode mode;
    int levels;         // two: the replay presses on through a level's end
    int width, height;  // the screen the recording is played on
  };
  const Case cases[] = {
      {"the bot", SimMode::Bot, 1, 540, 960},
      {"a careless player", SimMode::Wander, 2, 540, 960},
      {"a careless player on a screen twice as big", SimMode::Wander, 1, 1080, 1920},
  };
  for (const Case& c : cases) {
    SimOptions played = Options(5, c.mode);
    played.levels = c.levels;
    played.frames = 1500;
    played.record = Fresh("record").string();
    const std::vector<LevelReport> original = PlayLevels(played, nullptr);

    SimOptions replay = Options(5, SimMode::Input);
    replay.levels = c.levels;
    replay.frames = 1500;
    replay.input = played.record;
    replay.width = c.width;
    replay.height = c.height;
    const std::vector<LevelReport> again = PlayLevels(replay, nullptr);
    ASSERT_EQ(again.size(), original.size()) << c.what;
    for (size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(again[i].stateHash, original[i].stateHash) << c.what << ", level " << i + 1;
      EXPECT_EQ(again[i].frames, original[i].frames) << c.what << ", level " << i + 1;
      EXPECT_EQ(again[i].events, original[i].events) << c.what << ", level " << i + 1;
    }
  }
}

TEST_F(PlayLevelsTest, ARecordingThatEndsEarlyHandsTheRunToTheIdleRunner) {
  SimOptions idle = Options(6);
  idle.record = Fresh("record").string();
  const std::vector<LevelReport> original = PlayLevels(idle, nullptr);
  // Only the first press (the start control) is kept: the runner must not press that control again.
  std::ifstream in(idle.record);
  std::stringstream text;
  text << in.rdbuf();
  InputFile recording = InputFile::Parse(text.str(), idle.record);
  ASSERT_GE(recording.events.size(), 2u);
  const int64_t firstFrame = recording.events.front().frame;
  std::erase_if(recording.events, [&](const TimedFingerEvent& e) { return e.frame != firstFrame; });
  const std::filesystem::path shortFile = Fresh("short");
  std::ofstream(shortFile) << recording.ToText();

  SimOptions replay = Options(6, SimMode::Input);
  replay.input = shortFile.string();
  EXPECT_EQ(Untimed(PlayLevels(replay, nullptr)), Untimed(original));
}

TEST_F(PlayLevelsTest, ADifferentSeedGivesADifferentCity) {
  // Where each building stands and how tall it is, a few frames into the first level.
  auto city = [&](uint64_t seed) {
    SimOptions o = Options(seed);
    o.frames = 3;
    std::vector<float> layout;
    SimHooks hooks;
    hooks.afterFrame = [&](const Scene& scene, int64_t frame) {
      if (frame != 3) return;
      for (const GameObject* go : scene.objects())
        if (go && !go->invalidated())
          if (const BuildingScript* b = go->GetComponent<BuildingScript>()) {
            const Vec3 p = go->transform()->position();
            layout.insert(layout.end(), {p.x, p.z, static_cast<float>(b->floorCount)});
          }
    };
    const std::vector<LevelReport> r = PlayLevels(o, nullptr, hooks);
    return std::make_pair(layout, r.at(0).stateHash);
  };
  const auto one = city(1), oneAgain = city(1), two = city(2);
  ASSERT_GT(one.first.size(), 30u) << "the first level has a street of buildings";
  EXPECT_EQ(one, oneAgain);
  EXPECT_NE(one.first, two.first);
  EXPECT_NE(one.second, two.second);
}

TEST_F(PlayLevelsTest, LevelsEndInAFailOrATimeoutAndTheNextOneStarts) {
  struct Case {
    const char* what;
    int64_t frames;
    const char* outcome;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      // Nobody steers: the player is too small at the robot and loses; the fail screen's control
      // brings the same level back.
      {"idle until the robot", 36000, "fail", {"Start:1", "Lose:1"}},
      // Nothing ends a level in 40 frames; the runner starts it again and presses start again.
      {"cut short", 40, "timeout", {"Start:1"}},
  };
  for (const Case& c : cases) {
    SimOptions o = Options(3);
    o.levels = 2;
    o.frames = c.frames;
    const std::vector<LevelReport> r = PlayLevels(o, nullptr);
    ASSERT_EQ(r.size(), 2u) << c.what;
    for (const LevelReport& level : r) {
      EXPECT_EQ(level.level, 1) << c.what;
      EXPECT_EQ(level.outcome, c.outcome) << c.what;
      EXPECT_EQ(level.events, c.events) << c.what;
      EXPECT_FALSE(level.punchScore.has_value()) << c.what;
      if (c.frames < 1000) {
        EXPECT_EQ(level.frames, c.frames) << c.what;
      }
    }
    EXPECT_EQ(r[0].templateName, r[1].templateName) << c.what;
    EXPECT_NEAR(r[0].simSeconds, static_cast<double>(r[0].frames) / 60.0, 0.5) << c.what;
  }
}

TEST_F(PlayLevelsTest, AWonLevelIsReportedWithItsCoinsAndContinueBringsTheNextLevel) {
  SimOptions o = Options(2);
  o.levels = 2;
  o.frames = 200;
  SimHooks hooks;
  // The win itself, 30 frames into play, with 7 coins gathered: what the runner makes of it is
  // under test, not how a player earns it.
  hooks.afterFrame = [](const Scene&, int64_t frame) {
    if (frame != 30) return;
    LevelManager::_currentLevel->thisLevelCoin = 7;
    GameManager::I()->WinGame();
  };
  const std::vector<LevelReport> r = PlayLevels(o, nullptr, hooks);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].level, 1);
  EXPECT_EQ(r[0].outcome, "win");
  EXPECT_EQ(r[0].frames, 30);
  EXPECT_EQ(r[0].coins, 7);
  EXPECT_EQ(r[0].totalCoins, 7);
  EXPECT_EQ(r[0].events, (std::vector<std::string>{"Start:1", "Win:1"}));
  // The win screen's control was pressed: the next level was made and started.
  EXPECT_EQ(r[1].level, 2);
  EXPECT_EQ(r[1].outcome, "timeout");
  EXPECT_EQ(r[1].events, std::vector<std::string>{"Start:2"});
  EXPECT_EQ(r[1].coins, 0);
  EXPECT_EQ(r[1].totalCoins, 7);
  std::ifstream in(std::filesystem::path(o.dataDir) / "settings.json");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"Level\": 1"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\"totalCoin\": 7"), std::string::npos) << text.str();
}

TEST_F(PlayLevelsTest, AStartLevelPlaysAsTheStoredCounterWouldAndIsNotStored) {
  SimOptions chosen = Options(4);
  chosen.frames = 30;
  chosen.startLevel = 3;
  const LevelReport fromOption = PlayLevels(chosen, nullptr).at(0);

  SimOptions stored = Options(4);
  stored.frames = 30;
  std::filesystem::create_directories(stored.dataDir);
  std::ofstream(std::filesystem::path(stored.dataDir) / "settings.json") << R"({"ints": {"Level": 2}})";
  const LevelReport fromStore = PlayLevels(stored, nullptr).at(0);

  EXPECT_EQ(fromOption.level, 3);
  EXPECT_EQ(fromOption.events, std::vector<std::string>{"Start:3"});
  EXPECT_EQ(Untimed(fromOption), Untimed(fromStore));
  // Only a win writes the counter.
  std::ifstream in(std::filesystem::path(chosen.dataDir) / "settings.json");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("\"Level\""), std::string::npos) << text.str();
}

TEST_F(PlayLevelsTest, ALevelPlayedAgainHoldsNoMoreMemoryThanBefore) {
  // Nobody steers: the first level is lost and built again each time, each time a new city. The
  // old root goes the frame the new one comes, so memory after a load is one level's worth.
  SimOptions o = Options(3);
  o.levels = 4;
  const std::vector<LevelReport> r = PlayLevels(o, nullptr);
  ASSERT_EQ(r.size(), 4u);
  for (const LevelReport& level : r) ASSERT_EQ(level.templateName, r[0].templateName);
  // The first play also keeps what the run keeps once (the street's template among them).
  const int64_t second = r[1].memoryAfterLoad.heapBytes;
  const int64_t secondEnd = r[1].memoryAtEnd.heapBytes;
  ASSERT_GT(second, 1 << 20);
  // Cities differ by a little from play to play; an old root kept alive adds a fifth each play.
  EXPECT_LT(r[3].memoryAfterLoad.heapBytes, second + second / 20);
  EXPECT_LT(r[3].memoryAtEnd.heapBytes, secondEnd + secondEnd / 20);
}

TEST_F(PlayLevelsTest, ABadRequestIsRefusedBeforeAnythingIsPlayed) {
  const std::filesystem::path badInput = Fresh("input");
  std::ofstream(badInput) << "cityrunner-input 1 540 960\n10 down 5 5\n8 up\n";
  struct Case {
    const char* what;
    std::function<void(SimOptions&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"frames going backwards in the input", [&](SimOptions& o) { o.mode = SimMode::Input; o.input = badInput.string(); },
       badInput.string() + ":3: frame: frame 8 comes before frame 10 of line 2"},
      {"no input file", [&](SimOptions& o) { o.mode = SimMode::Input; o.input = (dir_.path() / "none.txt").string(); },
       "--input: cannot read \"" + (dir_.path() / "none.txt").string() + "\""},
      {"no assets", [&](SimOptions& o) { o.assets = (dir_.path() / "no_assets").string(); }, "no_assets"},
      {"record in a missing folder", [&](SimOptions& o) { o.record = (dir_.path() / "a" / "r.txt").string(); },
       "--record: cannot write \"" + (dir_.path() / "a" / "r.txt").string() + "\""},
      {"trace in a missing folder", [&](SimOptions& o) { o.trace = (dir_.path() / "b" / "t.csv").string(); },
       "--trace: cannot write \"" + (dir_.path() / "b" / "t.csv").string() + "\""},
  };
  for (const Case& c : cases) {
    SimOptions o = Options(1);
    c.change(o);
    std::ostringstream lines;
    std::string error;
    try {
      PlayLevels(o, &lines);
    } catch (const SimSetupError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << "\n  gave: \"" << error << "\"";
    EXPECT_EQ(lines.str(), "") << c.what;
    EXPECT_FALSE(std::filesystem::exists(o.dataDir)) << c.what << ": the data folder was touched";
  }
}

TEST_F(PlayLevelsTest, RecordAndTraceWriteWhatWasPlayed) {
  SimOptions o = Options(8, SimMode::Wander);
  o.frames = 120;
  o.backgroundAt = 50;
  o.record = Fresh("record").string();
  o.trace = Fresh("trace").string();
  PlayLevels(o, nullptr);

  std::ifstream record(o.record);
  std::stringstream recordText;
  recordText << record.rdbuf();
  const std::string text = recordText.str();
  const InputFile played = InputFile::Parse(text, o.record);
  EXPECT_EQ(played.width, 540);
  EXPECT_EQ(played.height, 960);
  // The start control's press comes first, a press and a lift in one frame; then the finger plays.
  ASSERT_GT(played.events.size(), 60u);
  EXPECT_EQ(played.events[0].event.kind, FingerEvent::Kind::Down);
  EXPECT_EQ(played.events[1].event.kind, FingerEvent::Kind::Up);
  EXPECT_EQ(played.events[1].frame, played.events[0].frame);
  EXPECT_NE(text.find("\n50 background\n"), std::string::npos);
  EXPECT_NE(text.find("\n51 resume\n"), std::string::npos);

  std::ifstream trace(o.trace);
  std::string header, row;
  std::getline(trace, header);
  EXPECT_EQ(header,
            "frame,level,time_scale,fixed_step,player_state,x,y,z,current_size,target_size,camera_state,screen,"
            "finger_down,finger_x");
  int rows = 0;
  std::string last;
  while (std::getline(trace, row)) {
    ++rows;
    last = row;
  }
  EXPECT_EQ(rows, 120);
  // The last frame: level 1 in play, running, the finger down somewhere on the screen.
  EXPECT_EQ(last.rfind("120,1,1,0.02,run,", 0), 0u) << last;
  EXPECT_NE(last.find(",streetFollow,in-game,1,"), std::string::npos) << last;
}

}  // namespace
}  // namespace cr::app
