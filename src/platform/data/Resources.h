#pragma once
// The resource folder: templates the game loads by name at run time, under assets/Resources/
// ("Levels/" + name, "Bonus/" + name).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Template.h"

namespace cr {

class Resources {
 public:
  // The compiled template at assets/Resources/<path>.json; null, with the reason in the log, when
  // it is missing or bad. The game keeps running either way.
  static std::shared_ptr<Template> Load(std::string_view path);
  // The names (without ".json") of the templates directly in assets/Resources/<folder>
  // ("Levels" or "Levels/"), sorted by name; files of other kinds and subfolders are left out.
  // Throws SceneDataError when the folder does not exist.
  static std::vector<std::string> List(std::string_view folder);
};

}  // namespace cr
