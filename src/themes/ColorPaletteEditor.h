#pragma once
// Scratch values of the theme authoring tools; the game never reads them.

#include <string>

#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace cr {

class ColorPaletteEditor : public Component {
 public:
  std::string createdPaletteName;
  Color paletteTestColor;

  void Reflect(FieldVisitor& v) override;
};

}  // namespace cr
