/*
 * Pins down how the level manager turns its counter into a level, a bonus name and a theme, and
 * what it does with the store. The tests set the static LevelCount directly, or put a "Level"
 * value in Settings before a manager is created, then ask the manager for a name, a theme or a new
 * level root. Level templates are small JSON files written into the fixture's data folder, so a
 * loaded root can be recognised by its name. Since LevelCount and _currentLevel are static, a test
 * that depends on a particular counter sets it itself or lets a new manager read it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/ObjectPooler.h"
#include "platform/base/Log.h"
#include "platform/data/SceneDataFixture.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Material.h"
#include "themes/ThemeChanger.h"

namespace cr::test {
namespace {

class LevelManagerTest : public SceneDataFixture {
 protected:
  // A catalogue of ten names L0..L9 with a template each (a root with a LevelScript).
  LevelManager* MakeCatalogue(int names = 10) {
    // SendNewLevel takes pooled effects back before the old level goes, so the catalogue brings a
    // pooler along with the manager.
    Create("ObjectPooler")->AddComponent<ObjectPooler>();
    auto* lm = Create("LevelManager")->AddComponent<LevelManager>();
    for (int i = 0; i < names; ++i) {
      const std::string name = "L" + std::to_string(i);
      lm->_levelNames.push_back(name);
      // List entry, file name and root name are the same string, which lets a test tell from the
      // root's name which entry was loaded.
      Write("Resources/Levels/" + name + ".json",
            R"({"name": ")" + name + R"(", "components": [{"type": "LevelScript"}]})");
    }
    return lm;
  }
};

// The table follows n = counter + 1, entry = (n - n / 5) % names, with whole division. Counter 3
// gives 4 - 0 = 4 and counter 4 gives 5 - 1 = 4, so each fifth counter repeats the entry before
// it. Counter 11 gives 12 - 2 = 10, which wraps to entry 0 of ten.
TEST_F(LevelManagerTest, LevelNameIndexSkipsEveryFifthCounter) {
  LevelManager* lm = MakeCatalogue();
  // Counter -> entry, ten names.
  const int entries[] = {1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 0, 1};
  for (int c = 0; c < 13; ++c) {
    LevelManager::LevelCount = c;
    EXPECT_EQ(lm->GetLevelName(), "L" + std::to_string(entries[c])) << "counter " << c;
  }
}

TEST_F(LevelManagerTest, CountersThreeAndFourLoadTheSameTemplate) {
  LevelManager* lm = MakeCatalogue();
  LevelManager::LevelCount = 3;
  LevelScript* a = lm->SendNewLevel();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject()->name(), "L4");
  LevelManager::LevelCount = 4;
  LevelScript* b = lm->SendNewLevel();
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);  // a fresh root from the same template
  EXPECT_EQ(b->gameObject()->name(), "L4");
  // Removal is deferred: the old root is only marked here and can still be read, while
  // _currentLevel already names the new one.
  EXPECT_TRUE(a->gameObject()->destroyPending());
  EXPECT_EQ(LevelManager::_currentLevel.get(), b);
}

TEST_F(LevelManagerTest, StartLevelSwitchIsNotStoredUntilAWin) {
  Settings::SetInt("Level", 2);
  GameObject* go = Create("LevelManager");
  // The manager reads the store and its start-level switch when it wakes, so the object stays
  // inactive until both fields are set.
  go->SetActive(false);
  auto* lm = go->AddComponent<LevelManager>();
  lm->_setStartLevel = true;
  lm->_levelIndex = 7;
  go->SetActive(true);  // wakes: reads the counter
  EXPECT_EQ(LevelManager::LevelCount, 7);
  EXPECT_EQ(Settings::GetInt("Level"), 2);
  for (int i = 0; i < 10; ++i) lm->_levelNames.push_back("L" + std::to_string(i));
  EXPECT_EQ(lm->GetLevelName(), "L7");
  // Only the increment writes the store, and it writes the overridden counter plus one: 7 becomes
  // 8, replacing the stored 2.
  lm->IncLevelCount();
  EXPECT_EQ(Settings::GetInt("Level"), 8);
}

TEST_F(LevelManagerTest, StoredCounterIsReadAtCreation) {
  Settings::SetInt("Level", 5);
  Create("LevelManager")->AddComponent<LevelManager>();
  EXPECT_EQ(LevelManager::LevelCount, 5);
}

// A damaged store: below zero, or so large that counting on from it would overflow.
TEST_F(LevelManagerTest, ADamagedStoredCounterPlaysTheFirstLevelAndKeepsTheStore) {
  // One value below zero, the largest int, where adding one would overflow, and the first value
  // past the accepted limit of 1'000'000'000. For these the manager counts from 0 but leaves the
  // stored number as it was.
  for (const int stored : {-3, 2147483647, 1'000'000'001}) {
    SCOPED_TRACE(stored);
    Settings::SetInt("Level", stored);
    LogCapture log;
    GameObject* go = Create("LevelManager");
    go->AddComponent<LevelManager>();
    EXPECT_EQ(LevelManager::LevelCount, 0);
    EXPECT_TRUE(log.Contains("\"Level\" is " + std::to_string(stored)));
    EXPECT_EQ(Settings::GetInt("Level"), stored);
    // Removed at once rather than at the end of a frame, so the next value is read by a new
    // manager with no older one beside it.
    scene_->DestroyImmediate(go);
  }
  // The largest count a player could plausibly reach is read as it is.
  Settings::SetInt("Level", 1'000'000'000);
  Create("LevelManager")->AddComponent<LevelManager>();
  EXPECT_EQ(LevelManager::LevelCount, 1'000'000'000);
}

// The expected index is (counter + 1) / 5 - 1, wrapped over the list. Counter 8 gives 9 / 5 - 1 =
// 0, counter 9 gives 1, and counter 14 gives 2, which wraps to 0 of two names. Below counter 4 the
// result is -1, hence the range error.
TEST_F(LevelManagerTest, BonusNamesExistFromCounterFourOnly) {
  auto* lm = Create("LevelManager")->AddComponent<LevelManager>();
  lm->_bonusLevelNames = {"B0", "B1"};
  const struct {
    int counter;
    const char* name;
  } cases[] = {{4, "B0"}, {8, "B0"}, {9, "B1"}, {13, "B1"}, {14, "B0"}};
  for (const auto& c : cases) {
    LevelManager::LevelCount = c.counter;
    EXPECT_EQ(lm->GetBonusName(), c.name) << "counter " << c.counter;
  }
  for (int c : {0, 3}) {
    LevelManager::LevelCount = c;
    EXPECT_THROW(lm->GetBonusName(), std::out_of_range) << "counter " << c;
  }
}

TEST_F(LevelManagerTest, FailedLoadsKeepTheOldRootAndTheStore) {
  LevelManager* lm = MakeCatalogue(3);
  Settings::SetInt("Level", 0);
  Settings::SetInt("totalCoin", 12);
  // Counter 0 plays entry 1, which leaves entry 2 free to be broken for counter 1 below.
  LevelScript* first = lm->SendNewLevel();
  ASSERT_NE(first, nullptr);

  // A name without a template: the load fails with an error; the current level still names the
  // removed root, and nothing stored changes.
  lm->_levelNames[2] = "Missing";
  LevelManager::LevelCount = 1;
  LogCapture log;
  EXPECT_THROW(lm->SendNewLevel(), std::runtime_error);
  EXPECT_TRUE(log.Contains("Levels/Missing"));
  EXPECT_EQ(LevelManager::_currentLevel.get(), first);
  EXPECT_EQ(Settings::GetInt("Level"), 0);
  EXPECT_EQ(Settings::GetInt("totalCoin"), 12);
  Tick();
  EXPECT_EQ(LevelManager::_currentLevel.get(), nullptr);  // the removed root is gone

  // A template without a LevelScript gives no current level.
  Write("Resources/Levels/Bare.json", R"({"name": "Bare"})");
  lm->_levelNames[2] = "Bare";
  // The counter is still 1, so this call reads entry 2 again, now with a template that loads but
  // has no script to return.
  EXPECT_EQ(lm->SendNewLevel(), nullptr);

  // An empty list is an index error.
  lm->_levelNames.clear();
  EXPECT_THROW(lm->GetLevelName(), std::out_of_range);
}

TEST_F(LevelManagerTest, SampleLevelReplacesEveryName) {
  LevelManager* lm = MakeCatalogue(2);
  Write("templates/Sample.json", R"({"name": "Sample", "components": [{"type": "LevelScript"}]})");
  // With the switch on, the sample template is used whatever the counter and the name list say.
  lm->_useSampleLevel = true;
  lm->_sampleLevel = LoadTemplate("templates/Sample");
  EXPECT_EQ(lm->SendNewLevel()->gameObject()->name(), "Sample");
}

TEST_F(LevelManagerTest, AuthoringChecksLogEveryMissingName) {
  LevelManager* lm = MakeCatalogue(3);
  Write("Resources/Levels/Extra.json", R"({"name": "Extra"})");
  Write("Resources/Levels/notes.txt", "not a template");
  LogCapture log;
  lm->GetLevelNames();
  // The scan returns the names sorted and without their extension, and passes over files that are
  // not .json.
  EXPECT_EQ(lm->_tempLevelNames, (std::vector<std::string>{"Extra", "L0", "L1", "L2"}));
  EXPECT_TRUE(log.Contains("4 adet level temp array içine konuldu."));
  lm->_levelNames = {"L0", "Gone", "L2", "AlsoGone"};
  // The return value is the number of names without a template; each of them is also logged, so
  // the check does not stop at the first.
  EXPECT_EQ(lm->CheckLevelNames(), 2);
  EXPECT_TRUE(log.Contains("Error name level :  Gone", LogLevel::Error));
  EXPECT_TRUE(log.Contains("Error name level :  AlsoGone", LogLevel::Error));
  lm->SetLevelNames();
  EXPECT_EQ(lm->_levelNames, lm->_tempLevelNames);
  EXPECT_TRUE(log.Contains("Level isimleri asıl array içine aktarıldı."));
  // No Bonus folder: the scan fails naming it.
  lm->_bonusLevelNames = {"B"};
  try {
    lm->CheckBonusNames();
    ADD_FAILURE() << "expected a folder-not-found error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Bonus"), std::string::npos);
  }
}

// Builds a theme that colours the Building1 group only; a changer's container must have the same
// group type to receive the colour.
std::shared_ptr<ThemeScriptable> Theme(const char* name, Color building) {
  auto t = std::make_shared<ThemeScriptable>();
  t->name = name;
  t->newGroupColors = {{GroupType::Building1, building}};
  return t;
}

// The list index is counter / 5, wrapped over the pool: counter 17 gives 3, and 3 % 2 = 1. Each
// list holds a single theme, so the result is fixed however a theme is picked within a list.
TEST_F(LevelManagerTest, EachBlockOfFiveLevelsDrawsFromItsThemeList) {
  auto* lm = Create("LevelManager")->AddComponent<LevelManager>();
  auto a = Theme("A", {1, 0, 0, 1}), b = Theme("B", {0, 1, 0, 1});
  lm->levelThemePool = {ThemeList{{a}}, ThemeList{{b}}};
  // Counter -> theme: 0..4 list 0, 5..9 list 1, then round again.
  const struct {
    int counter;
    const ThemeScriptable* theme;
  } cases[] = {{0, a.get()}, {4, a.get()}, {5, b.get()}, {9, b.get()}, {10, a.get()}, {17, b.get()}};
  for (const auto& c : cases) {
    LevelManager::LevelCount = c.counter;
    EXPECT_EQ(lm->GetLevelTheme().get(), c.theme) << "counter " << c.counter;
  }
}

TEST_F(LevelManagerTest, ChangeThemeColoursTheGroupsOrLeavesThemWithNoPool) {
  auto material = std::make_shared<Material>("TestBuilding");
  material->SetColor({0.5f, 0.5f, 0.5f, 1});
  GameObject* go = Create("ThemeChanger");
  // Kept inactive so that the changer has its containers before it wakes.
  go->SetActive(false);
  auto* changer = go->AddComponent<ThemeChanger>();
  changer->groupContainers = {ColorGroupContainer{GroupType::Building1, {MaterialAndColorName{material, "_Color"}}}};
  go->SetActive(true);
  auto* lm = Create("LevelManager")->AddComponent<LevelManager>();
  lm->ChangeTheme();  // an empty pool: nothing happens
  EXPECT_EQ(material->color(), (Color{0.5f, 0.5f, 0.5f, 1}));
  lm->levelThemePool = {ThemeList{{Theme("A", {1, 0, 0, 1})}}};
  for (int c : {0, 3, 12}) {
    LevelManager::LevelCount = c;
    // Back to black before each pass, so a red material proves that this call coloured it and not
    // an earlier one.
    material->SetColor({0, 0, 0, 1});
    lm->ChangeTheme();  // one list of one theme: every level gets it
    EXPECT_EQ(material->color(), (Color{1, 0, 0, 1})) << "counter " << c;
  }
}

}  // namespace
}  // namespace cr::test
