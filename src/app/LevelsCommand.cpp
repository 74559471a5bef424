/*
 * Checks the level names listed in the scene file against the level templates in the assets. It
 * reads scene.json as plain JSON, finds the LevelManager's fields there, copies the two name lists
 * onto an inactive LevelManager of its own, and lets that object's checks count the names without
 * a template. The count decides between exit codes 0 and 1; a standard exception on the way is
 * printed and gives 2.
 */
#include "app/LevelsCommand.h"

#include <cstdio>
#include <exception>

#include <fmt/format.h>

#include "core/LevelManager.h"
#include "platform/data/Assets.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/SceneLoader.h"
#include "platform/scene/Scene.h"

namespace cr::app {

namespace {

// The fields of the first LevelManager in a scene file's nodes, depth first; null when none.
const Json* FindCatalogue(const Json& node) {
  if (node.is_array()) {
    for (const Json& n : node)
      if (const Json* f = FindCatalogue(n)) return f;
    return nullptr;
  }
  if (!node.is_object()) return nullptr;
  if (auto comps = node.find("components"); comps != node.end() && comps->is_array())
    for (const Json& c : *comps)
      if (c.is_object() && c.value("type", "") == "LevelManager") {
        // Static, because the caller keeps a pointer to it. A LevelManager without fields still
        // counts as found, and its name lists come out empty.
        static const Json kEmpty = Json::object();
        auto f = c.find("fields");
        return f != c.end() ? &*f : &kEmpty;
      }
  if (auto children = node.find("children"); children != node.end())
    return FindCatalogue(*children);
  return nullptr;
}

// A missing key gives an empty list; a value that is not an array of strings throws, which ends
// the check with code 2.
std::vector<std::string> Names(const Json& fields, const char* key) {
  std::vector<std::string> out;
  if (auto it = fields.find(key); it != fields.end()) {
    if (!it->is_array()) throw std::runtime_error(std::string(key) + ": expected an array of names");
    for (const Json& n : *it) {
      if (!n.is_string()) throw std::runtime_error(std::string(key) + ": expected an array of names");
      out.push_back(n.get<std::string>());
    }
  }
  return out;
}

void PrintListing(const char* folder) {
  std::vector<std::string> names = Resources::List(folder);
  std::printf("%s: %s\n", folder, names.empty() ? "(none)" : fmt::format("{}", fmt::join(names, ", ")).c_str());
}

}  // namespace

int RunLevelsCheck(const LevelsOptions& options) {
  try {
    Project project = LoadProject(options.assets);
    Scene scene(project);
    const Json doc = Assets::ReadJson("scene.json");
    // Points into doc, so doc has to stay alive until both name lists are copied.
    const Json* fields = FindCatalogue(doc);
    if (!fields) throw std::runtime_error("scene.json: no LevelManager");
    GameObject* holder = scene.CreateObject("LevelCatalogue");
    holder->SetActive(false);  // a catalogue to check, not to play
    LevelManager* catalogue = holder->AddComponent<LevelManager>();
    catalogue->_levelNames = Names(*fields, "_levelNames");
    catalogue->_bonusLevelNames = Names(*fields, "_bonusLevelNames");
    PrintListing("Levels");
    PrintListing("Bonus");
    const int missing = catalogue->CheckLevelNames() + catalogue->CheckBonusNames();
    std::printf("%d catalogued name%s without a template\n", missing, missing == 1 ? "" : "s");
    return missing == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cityrunner: %s\n", e.what());
    return 2;
  }
}

}  // namespace cr::app
