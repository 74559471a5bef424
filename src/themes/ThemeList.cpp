/*
 * Draws a theme by index and returns shared ownership of it.
 */
#include "themes/ThemeList.h"

#include <stdexcept>

#include "platform/base/Random.h"

namespace cr {

std::shared_ptr<ThemeScriptable> ThemeList::GetRandomTheme() const {
  // The upper bound is excluded: three themes give 0 to 2.
  int index = Random::Range(0, static_cast<int>(themeList.size()));
  if (themeList.empty()) throw std::out_of_range("ThemeList.themeList is empty: no theme to draw");
  return themeList[static_cast<size_t>(index)];
}

}  // namespace cr
