#pragma once
// Scene-wide look: fog and the ambient (sky) colour. Themes set the fog colour each level;
// a new scene starts from the defaults.

#include "platform/base/Math.h"

namespace cr {

struct RenderSettings {
  static bool fog;
  static Color fogColor;
  static float fogStart;  // metres from the camera where fog begins
  static float fogEnd;    // metres where it is complete
  static Color ambientLight;  // the sky's light on every surface
  static Color skyColor;      // clear colour behind everything

  static void SetFogColor(Color c) { fogColor = c; }
  static void Reset();
};

}  // namespace cr
