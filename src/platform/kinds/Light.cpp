/*
 * Checks a directional light's fields and turns the light into the LightView the renderer reads.
 * MainView picks the first usable light in the scene, or falls back to a default view.
 */
#include "platform/kinds/Light.h"

#include <cmath>
#include <stdexcept>

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace cr {

void Light::Validate() const {
  if (!(std::isfinite(intensity) && intensity >= 0.0f)) throw std::invalid_argument("intensity: must not be negative");
  // A negated range check also rejects NaN, which fails both comparisons.
  if (!(shadowStrength >= 0.0f && shadowStrength <= 1.0f))
    throw std::invalid_argument("shadowStrength: must lie in 0..1");
}

LightView Light::view() const {
  LightView v;
  v.direction = transform()->forward().normalized();
  v.color = color;
  v.intensity = intensity;
  v.shadowStrength = shadowStrength;
  return v;
}

LightView Light::MainView(const Scene& scene) {
  for (const GameObject* go : scene.objects()) {
    if (!go || go->invalidated() || !go->activeInHierarchy() || go->destroyPending()) continue;
    if (const Light* l = go->GetComponent<Light>(); l && l->enabled()) return l->view();
  }
  LightView v;
  // The default direction is about 1.006 long, so it is normalised here, as view() does for a real
  // light.
  v.direction = v.direction.normalized();
  return v;
}

CR_COMPONENT(Light) {}

}  // namespace cr
