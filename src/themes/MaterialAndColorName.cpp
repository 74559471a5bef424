/*
 * Sets a named colour property on a shared material, checking first that there is one.
 */
#include "themes/MaterialAndColorName.h"

#include <stdexcept>

namespace cr {

void MaterialAndColorName::SetMaterialColor(Color newColor) const {
  if (!currentMat)
    throw std::runtime_error("colour group member without a material (property \"" + colorPropertyString + "\")");
  currentMat->SetColor(colorPropertyString, newColor);
}

}  // namespace cr
