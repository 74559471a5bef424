/*
 * Matches a theme's colours to the scene's containers by group type. Awake must have built the
 * lookup before ChangeTheme runs, or no material group is found.
 */
#include "themes/ThemeChanger.h"

#include <stdexcept>

#include "platform/scene/Registry.h"

namespace cr {

void ThemeChanger::Reflect(FieldVisitor& v) { v.Field("groupContainers", groupContainers); }

void ThemeChanger::Awake() {
  // Cleared first so that a second run does not list containers twice. Containers typed Car1,
  // Prop1, Car1 give Car1 the indices 0 and 2.
  typesToGroupContainers.clear();
  for (size_t i = 0; i < groupContainers.size(); ++i)
    typesToGroupContainers[groupContainers[i].colorGroupType].push_back(i);
}

void ThemeChanger::ChangeTheme(const std::shared_ptr<ThemeScriptable>& newTheme) {
  if (!newTheme) throw std::invalid_argument("ThemeChanger.ChangeTheme: no theme given");
  for (const auto& [key, color] : newTheme->newGroupColors) {
    if (key == GroupType::S_RendererFog) {
      newTheme->SetFogColor();
      continue;
    }
    auto it = typesToGroupContainers.find(key);
    // A theme may colour groups this scene has no container for.
    if (it == typesToGroupContainers.end()) continue;
    for (size_t index : it->second) {
      const ColorGroupContainer& container = groupContainers[index];
      if (container.colorGroupType == key) container.SetMaterialsColors(color);
    }
  }
}

CR_COMPONENT(ThemeChanger) {}

}  // namespace cr
