#pragma once
// The resource folder: templates the game loads by name at run time, under assets/Resources/
// ("Levels/" + name, "Bonus/" + name).

#include <memory>
#include <string_view>

#include "platform/data/Template.h"

namespace cr {

class Resources {
 public:
  // The compiled template at assets/Resources/<path>.json; null, with the reason in the log, when
  // it is missing or bad. The game keeps running either way.
  static std::shared_ptr<Template> Load(std::string_view path);
};

}  // namespace cr
