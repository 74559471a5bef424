#pragma once
// One shared material of a colour group and the colour property that takes the group's colour.

#include <memory>
#include <string>

#include "platform/kinds/Material.h"

namespace cr {

struct MaterialAndColorName {
  std::shared_ptr<Material> currentMat;
  std::string colorPropertyString;

  void Reflect(FieldVisitor& v) {
    v.Field("currentMat", currentMat);
    v.Field("colorPropertyString", colorPropertyString);
  }

  // Writes the colour into the material's property; std::runtime_error when no material is set.
  void SetMaterialColor(Color newColor) const;
};

}  // namespace cr
