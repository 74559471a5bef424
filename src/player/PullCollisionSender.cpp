#include "player/PullCollisionSender.h"

#include <stdexcept>

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace cr {

namespace {
PullObjectsInRadius& Puller(const Ref<PullObjectsInRadius>& ref) {
  if (PullObjectsInRadius* p = ref.get()) return *p;
  throw std::runtime_error("PullCollisionSender.pullObjectsInRadiusClass is not set");
}
}  // namespace

void PullCollisionSender::Reflect(FieldVisitor& v) { v.Field("pullObjectsInRadiusClass", pullObjectsInRadiusClass); }

// The puller works the layer out on demand, so the order the two wake in does not matter.
void PullCollisionSender::OnEnable() { pullLayer = Puller(pullObjectsInRadiusClass).GetPulledLayer(); }

void PullCollisionSender::OnTriggerEnter(Collider* other) {
  if (!other) return;
  GameObject* go = other->gameObject();
  if (go->layer() != pullLayer) return;
  Puller(pullObjectsInRadiusClass).RemoveTransform(go->transform());
  Scene::Current()->Destroy(go);
}

CR_COMPONENT(PullCollisionSender) {}

}  // namespace cr
