#pragma once
// A colour staged for a theme's group map while the theme is authored.

#include "platform/data/Reflect.h"
#include "themes/GroupType.h"

namespace cr {

struct ColorWithPalette {
  GroupType groupType = GroupType::Building1;
  Color color;

  void Reflect(FieldVisitor& v) {
    v.Field("groupType", groupType);
    v.Field("color", color);
  }
};

}  // namespace cr
