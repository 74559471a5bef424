#include "platform/kinds/OutlineEffect.h"

#include <algorithm>
#include <type_traits>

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

void OutlineEffect::TakeSet() {
  outlined_.clear();
  Scene* scene = Scene::Current();
  if (!scene) return;
  auto outlines = [this](const std::shared_ptr<Material>& m) {
    return m && std::find(materials.begin(), materials.end(), m) != materials.end();
  };
  // Component by component with the type read once: a level's load takes the set twice per effect
  // over every object of the old level and the new.
  static_assert(std::is_final_v<MeshRenderer>, "a renderer is told by its exact type");
  const ComponentType* renderer = &TypeOf<MeshRenderer>();
  for (GameObject* go : scene->objects()) {
    if (!go || !go->activeInHierarchy() || go->destroyPending()) continue;
    const auto& comps = go->components();
    for (size_t i = 1; i < comps.size(); ++i) {  // the first is the Transform
      Component* c = comps[i].get();
      if (&c->type() != renderer || c->isDestroyed()) continue;
      auto* r = static_cast<MeshRenderer*>(c);
      if (std::any_of(r->materials.begin(), r->materials.end(), outlines)) outlined_.emplace_back(r);
    }
  }
}

const std::vector<Ref<MeshRenderer>>& OutlineEffect::outlined() {
  std::erase_if(outlined_, [](const Ref<MeshRenderer>& r) { return !r.get(); });
  return outlined_;
}

CR_COMPONENT(OutlineEffect) {}

}  // namespace cr
