/*
 * Exposes the two authoring values to scene data and registers the component, without further
 * behaviour.
 */
#include "themes/ColorPaletteEditor.h"

#include "platform/scene/Registry.h"

namespace cr {

void ColorPaletteEditor::Reflect(FieldVisitor& v) {
  v.Field("createdPaletteName", createdPaletteName);
  v.Field("paletteTestColor", paletteTestColor);
}

CR_COMPONENT(ColorPaletteEditor) {}

}  // namespace cr
