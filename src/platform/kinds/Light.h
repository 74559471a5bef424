#pragma once
// A directional light (the sun): it shines along its object's forward (+z) axis. The renderer
// uses the first active, enabled one; a scene without one gets a default sun.

#include "platform/base/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace cr {

class Scene;

// What the renderer needs of the sun.
struct LightView {
  Vec3 direction{0.35f, -0.8f, 0.5f};  // the way the light travels, normalised
  Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  float shadowStrength = 0.45f;  // 0: no shadows, 1: shadowed surfaces get ambient light only
};

class Light : public Component {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  float shadowStrength = 0.45f;

  void Reflect(FieldVisitor& v) override {
    v.Field("color", color);
    v.Field("intensity", intensity);
    v.Field("shadowStrength", shadowStrength);
  }
  void Validate() const override;

  LightView view() const;
  // The first active, enabled Light's view in creation order; the default sun when none.
  static LightView MainView(const Scene& scene);
};

}  // namespace cr
