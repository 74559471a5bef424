/*
 * Turns one static counter into the name, root and theme of a level. Awake loads the counter,
 * SendNewLevel maps it to a name, creates that level and keeps its root in _currentLevel, and
 * IncLevelCount moves the counter on after a win. The level and bonus names are plain arithmetic
 * on the counter, so the same counter gives the same name while the lists stay as they are. The
 * scan and check methods work on the name lists and leave the counter untouched.
 */
#include "core/LevelManager.h"

#include <algorithm>
#include <stdexcept>

#include "core/LevelScript.h"
#include "core/ObjectPooler.h"
#include "platform/base/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/scene/Registry.h"
#include "themes/ThemeChanger.h"

namespace cr {

namespace {
// The flag exists for its initialiser, which registers the callback at program start; the statics
// belong to no instance, so destroying the component would not clear them.
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] {
  LevelManager::_instance.reset();
  LevelManager::LevelCount = 0;
  LevelManager::_currentLevel.reset();
}), true);

constexpr const char* kLevelKey = "Level";
// Far beyond any player's count, and room left for the counting the game does with it (the next
// level's number, a win): a larger stored value can only be a damaged store.
constexpr int kMaxStoredLevelCount = 1'000'000'000;
}  // namespace

LevelManager* LevelManager::Instance() { return FindInstance(_instance); }

void LevelManager::Reflect(FieldVisitor& v) {
  v.Field("_levelNames", _levelNames);
  v.Field("_setStartLevel", _setStartLevel);
  v.Field("_levelIndex", _levelIndex);
  v.Field("_useSampleLevel", _useSampleLevel);
  v.Field("_sampleLevel", _sampleLevel);
  v.Field("_tempLevelNames", _tempLevelNames);
  v.Field("_bonusLevelNames", _bonusLevelNames);
  v.Field("levelThemePool", levelThemePool);
}

void LevelManager::Awake() {
  LevelCount = Settings::GetInt(kLevelKey, 0);
  if (LevelCount < 0 || LevelCount > kMaxStoredLevelCount) {
    // A damaged store: play from the first level; the stored value is left for the next win.
    Log::Error("settings: \"{}\" is {}, not a level count; level counter 0 used", kLevelKey, LevelCount);
    LevelCount = 0;
  }
  // A test start level is not stored; it reaches the store with the next win.
  if (_setStartLevel) LevelCount = _levelIndex;
}

LevelScript* LevelManager::SendNewLevel() {
  if (LevelScript* old = _currentLevel.get()) {
    // Pooled effects may hang under the old level's objects: take them back before it goes.
    Need(ObjectPooler::Instance(), "ObjectPooler").ResetObjects();
    scene()->Destroy(old->gameObject());
  }
  // The name is worked out even when the sample level is used, so _levelNames must not be empty
  // then either.
  _currentLevel = GetLevelData(GetLevelName());
  return _currentLevel.get();
}

std::string LevelManager::GetLevelName() const {
  if (_levelNames.empty()) throw std::out_of_range("_levelNames: the level list is empty");
  const int a = LevelCount + 1;
  // One step in five repeats the level before: counters 0 to 5 give k 1, 2, 3, 4, 4, 5. With n 4
  // that is index 1, 2, 3, 0, 0, 1.
  const int k = a - a / 5;
  const int n = static_cast<int>(_levelNames.size());
  // Adding n before the second remainder keeps a negative counter in range, which _levelIndex can
  // bring in: k -3 with n 4 gives 1.
  return _levelNames[static_cast<size_t>(((k % n) + n) % n)];
}

std::string LevelManager::GetBonusName() const {
  // Counters 4 to 8 give 0, 9 to 13 give 1, and the list starts again after its last name.
  const int k = (LevelCount + 1) / 5 - 1;
  const int m = static_cast<int>(_bonusLevelNames.size());
  if (m == 0) throw std::out_of_range("_bonusLevelNames: the bonus list is empty");
  const int index = k % m;  // the sign of the dividend: -1 below counter 4
  if (index < 0)
    throw std::out_of_range(fmt::format("_bonusLevelNames: index {} for level counter {}", index, LevelCount));
  return _bonusLevelNames[static_cast<size_t>(index)];
}

LevelScript* LevelManager::Create(const std::string& folder, const std::string& value) {
  GameObject* root = nullptr;
  if (_useSampleLevel) {
    // The sample also takes the place of a bonus level; folder and value are not read.
    root = Instantiate(_sampleLevel);
  } else {
    std::shared_ptr<Template> t = Resources::Load(folder + value);
    if (!t) throw std::runtime_error("no level template \"" + folder + value + "\"");
    root = Instantiate(*t);
  }
  return root->GetComponent<LevelScript>();
}

LevelScript* LevelManager::GetLevelData(const std::string& value) { return Create("Levels/", value); }
LevelScript* LevelManager::GetBonusData(const std::string& value) { return Create("Bonus/", value); }

LevelScript* LevelManager::GetLevel() const { return _currentLevel.get(); }
int LevelManager::GetLevelCount() const { return LevelCount; }

void LevelManager::IncLevelCount() {
  LevelCount += 1;
  Settings::SetInt(kLevelKey, LevelCount);
}

void LevelManager::ChangeTheme() {
  if (levelThemePool.empty()) return;
  Need(ThemeChanger::I(), "ThemeChanger").ChangeTheme(GetLevelTheme());
}

std::shared_ptr<ThemeScriptable> LevelManager::GetLevelTheme() {
  if (levelThemePool.empty()) throw std::out_of_range("levelThemePool is empty");
  const int p = static_cast<int>(levelThemePool.size());
  // Counter 23 with three lists gives 23 / 5 = 4, then 4 % 3 = 1, the second list.
  return levelThemePool[static_cast<size_t>(((LevelCount / 5) % p + p) % p)].GetRandomTheme();
}

std::vector<std::string> LevelManager::GetLevelNamesFromResources(const std::string& name) {
  std::vector<std::string> names = Resources::List(name);
  Log::Info("{} adet level temp array içine konuldu.", names.size());
  return names;
}

void LevelManager::GetLevelNames() { _tempLevelNames = GetLevelNamesFromResources("Levels"); }

void LevelManager::SetLevelNames() {
  // Copies the last scan, so GetLevelNames has to run first.
  _levelNames = _tempLevelNames;
  Log::Info("Level isimleri asıl array içine aktarıldı.");
}

namespace {
// Checks one way: a template missing from the wanted list goes unreported, and a missing name that
// is listed twice counts twice.
int ReportMissing(const std::vector<std::string>& wanted, const std::vector<std::string>& found, const char* what) {
  int missing = 0;
  for (const std::string& name : wanted)
    if (std::find(found.begin(), found.end(), name) == found.end()) {
      Log::Error("Error name {} :  {}", what, name);
      ++missing;
    }
  return missing;
}
}  // namespace

int LevelManager::CheckLevelNames() { return ReportMissing(_levelNames, GetLevelNamesFromResources("Levels"), "level"); }

void LevelManager::GetBonuseNames() { _bonusLevelNames = GetLevelNamesFromResources("Bonus"); }

int LevelManager::CheckBonusNames() {
  return ReportMissing(_bonusLevelNames, GetLevelNamesFromResources("Bonus"), "bonus");
}

CR_COMPONENT(LevelManager) {}

}  // namespace cr
