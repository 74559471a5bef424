/*
 * Collects the mesh renderers that use one of the listed materials and keeps them as references
 * for drawing the outline. Refresh takes the set at once and notes the frame, so LateUpdate can
 * take it again after that frame's updates.
 */
#include "platform/kinds/OutlineEffect.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cr {

void OutlineEffect::Reflect(FieldVisitor& v) {
  v.Field("materials", materials);
  v.Field("color", color);
  v.Field("width", width);
}

void OutlineEffect::Refresh() {
  TakeSet();
  retakeFrame_ = Time::frameCount;
}

void OutlineEffect::LateUpdate() {
  if (retakeFrame_ < 0) return;
  // Only the refresh's own frame: one switched on later keeps the set it had.
  if (retakeFrame_ == Time::frameCount) TakeSet();
  retakeFrame_ = -1;
}

// The old set is dropped first, so with no current scene the result is empty.
void OutlineEffect::TakeSet() {
  outlined_.clear();
  Scene* scene = Scene::Current();
  if (!scene) return;
  std::vector<MeshRenderer*> renderers;
  for (GameObject* go : scene->objects()) {
    if (!go || !go->activeInHierarchy() || go->destroyPending()) continue;
    renderers.clear();
    go->GetComponents<MeshRenderer>(renderers);
    for (MeshRenderer* r : renderers) {
      // Materials are compared by pointer: a renderer must hold the very object listed in
      // `materials`, and empty slots never match.
      const bool uses = std::any_of(r->materials.begin(), r->materials.end(), [this](const auto& m) {
        return m && std::find(materials.begin(), materials.end(), m) != materials.end();
      });
      if (uses) outlined_.emplace_back(r);
    }
  }
}

const std::vector<Ref<MeshRenderer>>& OutlineEffect::outlined() {
  std::erase_if(outlined_, [](const Ref<MeshRenderer>& r) { return !r.get(); });
  return outlined_;
}

CR_COMPONENT(OutlineEffect) {}

}  // namespace cr
