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
  // Names (without ".json") of the templates directly in assets/Resources/<folder>, sorted by
  // name. Throws std::runtime_error naming the folder when it does not exist. For authoring.
  static std::vector<std::string> List(std::string_view folder);
};

}  // namespace cr
