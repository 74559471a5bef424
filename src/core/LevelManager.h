#pragma once
// The level catalogue: level names in play order, the stored level counter and the level root in
// play. Replaces the level root at every before-game transition and picks each level's theme.

#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "platform/data/Template.h"
#include "themes/ThemeList.h"

namespace cr {

class LevelScript;

class LevelManager : public Component {
 public:
  static inline Ref<LevelManager> _instance;
  // The single catalogue, or null.
  static LevelManager* Instance();

  std::vector<std::string> _levelNames;
  bool _setStartLevel = false;
  int _levelIndex = 0;
  bool _useSampleLevel = false;
  std::shared_ptr<Template> _sampleLevel;
  std::vector<std::string> _tempLevelNames;
  std::vector<std::string> _bonusLevelNames;
  std::vector<ThemeList> levelThemePool;
  // Levels won so far, also the 0-based number of the level in play; stored under "Level".
  static inline int LevelCount = 0;
  // The level root in play; empty before the first load.
  static inline Ref<LevelScript> _currentLevel;

  void Reflect(FieldVisitor& v) override;
  // Reads the stored counter (or the test start level).
  void Awake() override;

  // Removes the previous level root (pooled effects taken back first) and creates the next one.
  LevelScript* SendNewLevel();
  // The regular level name for the current counter; an index error when the list is empty.
  std::string GetLevelName() const;
  // Creates the level root of a regular level and returns its LevelScript (null when it has none).
  LevelScript* GetLevelData(const std::string& value);
  // The bonus level name for the current counter; an index error below counter 4.
  std::string GetBonusName() const;
  LevelScript* GetBonusData(const std::string& value);
  LevelScript* GetLevel() const;
  int GetLevelCount() const;
  // Advances the counter and stores it.
  void IncLevelCount();
  // Applies the theme of the current counter; nothing when the theme pool is empty.
  void ChangeTheme();
  // A random theme of the list for the current block of five levels.
  std::shared_ptr<ThemeScriptable> GetLevelTheme();

  // Authoring: scans of assets/Resources/<name> and checks of the name lists against them.
  std::vector<std::string> GetLevelNamesFromResources(const std::string& name);
  void GetLevelNames();
  void SetLevelNames();
  // Logs every level name without a template; returns how many are missing.
  int CheckLevelNames();
  void GetBonuseNames();
  int CheckBonusNames();

 private:
  LevelScript* Create(const std::string& folder, const std::string& value);
};

}  // namespace cr
