#include "destructibles/OptimizerScript.h"

#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"

namespace cr {

void OptimizerScript::Reflect(FieldVisitor& v) { v.Field("_optimizationColliders", _optimizationColliders); }

void OptimizerScript::SetOptimisation(bool isActive) {
  for (const Ref<Collider>& c : _optimizationColliders)
    if (Collider* collider = c.get()) collider->SetEnabled(isActive);
}

void OptimizerScript::OnTriggerEnter(Collider* other) {
  if (other && other->gameObject()->tag() == "BrokenWall") other->gameObject()->SetActive(false);
}

CR_COMPONENT(OptimizerScript) {}

}  // namespace cr
