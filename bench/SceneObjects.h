#pragma once
// Objects of the shipped scene and level files made on their own, for benchmarks that build a
// street without loading the whole scene: the content needs some of the scene's objects (a
// building's people and boxes want the hittable controller at their start).

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "city/BuildingGenerator.h"
#include "city/BuildingScript.h"
#include "city/Destruction.h"
#include "platform/data/Assets.h"
#include "platform/data/Template.h"
#include "platform/scene/GameObject.h"

namespace cr::bench {

namespace detail {

// A scene's references are paths from the scene root; a template's, from its own root.
inline void RootReferences(Json& j, const std::string& prefix) {
  if (j.is_object()) {
    auto ref = j.find("ref");
    if (ref != j.end() && ref->is_string()) {
      const std::string path = ref->get<std::string>();
      if (path.rfind(prefix, 0) == 0) *ref = path.substr(prefix.size());
    }
  }
  if (j.is_structured())
    for (Json& v : j) RootReferences(v, prefix);
}

}  // namespace detail

// One named top-level object of `file` (under `assets`), compiled once per file and name.
inline std::shared_ptr<Template> SceneObjectTemplate(const std::filesystem::path& assets, const std::string& file,
                                                     const std::string& name) {
  static std::map<std::string, std::shared_ptr<Template>> compiled;
  const std::filesystem::path path = assets / file;
  const std::string key = path.string() + "#" + name;
  if (auto it = compiled.find(key); it != compiled.end()) return it->second;
  const Json doc = Assets::ReadJson(path);
  const Json& objects = doc.is_array() ? doc : doc.at("children");
  for (const Json& o : objects)
    if (o.value("name", "") == name) {
      Json copy = o;
      detail::RootReferences(copy, name + "/");
      return compiled[key] = CompileTemplate(copy, file + "/" + name);
    }
  throw std::runtime_error(path.string() + " has no top-level object \"" + name + "\"");
}

// The game's hittable controller, as the shipped scene has it, made in the current scene.
inline GameObject* AddHittableController(const std::filesystem::path& assets) {
  return Instantiate(SceneObjectTemplate(assets, "scene.json", "DestructableController"));
}

// The buildings a player or the robot could blow apart nearest the start of the street, until
// `floors` floors, with the pieces they hold. The outer row's floors carry no pieces (nothing can
// reach them), so they are left out.
struct ChosenBuildings {
  std::vector<BuildingScript*> buildings;
  int floors = 0;
  int pieces = 0;
};
inline ChosenBuildings NearestBreakableBuildings(const std::vector<BuildingGenerator*>& generators, int floors) {
  std::vector<BuildingScript*> all;
  for (BuildingGenerator* g : generators)
    for (auto& lot : g->buildings)
      if (auto* b = lot->GetComponent<BuildingScript>()) all.push_back(b);
  std::sort(all.begin(), all.end(), [](BuildingScript* a, BuildingScript* b) {
    return a->transform()->position().z < b->transform()->position().z;
  });
  ChosenBuildings chosen;
  for (BuildingScript* b : all) {
    if (chosen.floors >= floors) break;
    int pieces = 0;
    for (auto& floor : b->floors) pieces += static_cast<int>(floor->rigids.size()) - 1;
    if (pieces == 0) continue;
    chosen.buildings.push_back(b);
    chosen.floors += static_cast<int>(b->floors.size());
    chosen.pieces += pieces;
  }
  return chosen;
}

}  // namespace cr::bench
