#pragma once
// A colour group of the scene: its type and the materials that take its colour.

#include <vector>

#include "themes/GroupType.h"
#include "themes/MaterialAndColorName.h"

namespace cr {

struct ColorGroupContainer {
  GroupType colorGroupType = GroupType::S_RendererFog;
  std::vector<MaterialAndColorName> memberInfos;

  void Reflect(FieldVisitor& v) {
    v.Field("colorGroupType", colorGroupType);
    v.Field("memberInfos", memberInfos);
  }

  // Writes the colour into every member, in order; a member without a material stops it there.
  void SetMaterialsColors(Color newColor) const;
};

}  // namespace cr
