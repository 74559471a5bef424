/*
 * Passes a group's single colour on to its material entries.
 */
#include "themes/ColorGroupContainer.h"

namespace cr {

void ColorGroupContainer::SetMaterialsColors(Color newColor) const {
  for (const MaterialAndColorName& member : memberInfos) member.SetMaterialColor(newColor);
}

}  // namespace cr
