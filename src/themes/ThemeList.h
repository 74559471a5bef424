#pragma once
// The themes of one block of levels; a level draws one of them at random.

#include <memory>
#include <vector>

#include "platform/data/Reflect.h"
#include "themes/ThemeScriptable.h"

namespace cr {

struct ThemeList {
  std::vector<std::shared_ptr<ThemeScriptable>> themeList;

  void Reflect(FieldVisitor& v) { v.Field("themeList", themeList); }

  // A uniformly random entry; std::out_of_range when the list is empty.
  std::shared_ptr<ThemeScriptable> GetRandomTheme() const;
};

}  // namespace cr
