#pragma once
// The scene's theme applier: writes a theme's colours into the shared materials of the colour
// groups the scene lists, and its fog colour into the render settings. Materials are shared, so
// the colours hold for every later level until the next theme.

#include <map>
#include <memory>
#include <vector>

#include "core/Singleton.h"
#include "themes/ColorGroupContainer.h"
#include "themes/ThemeScriptable.h"

namespace cr {

class ThemeChanger : public Singleton<ThemeChanger> {
 public:
  // Scene data; several containers may share a type.
  std::vector<ColorGroupContainer> groupContainers;
  // The containers of each type (indices into groupContainers), in configuration order.
  std::map<GroupType, std::vector<size_t>> typesToGroupContainers;

  void Reflect(FieldVisitor& v) override;
  // Builds typesToGroupContainers.
  void Awake() override;

  // Applies every colour of the theme, in the theme's stored order; groups the theme does not
  // list keep their colours. std::invalid_argument when there is no theme.
  void ChangeTheme(const std::shared_ptr<ThemeScriptable>& newTheme);
};

}  // namespace cr
