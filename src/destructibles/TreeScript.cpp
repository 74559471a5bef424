#include "destructibles/TreeScript.h"

#include <stdexcept>

#include "platform/scene/Registry.h"
#include "platform/scene/Transform.h"

namespace cr {

void TreeScript::Reflect(FieldVisitor& v) { v.Field("anim", anim); }

void TreeScript::DestructTree(Vec3 direction, float /*force*/) {
  Transform* t = transform();
  // A straight-down hit has no horizontal part: the tree keeps its facing.
  t->LookAt(t->position() + Vec3{direction.x, 0.0f, direction.z}, Vec3::up());
  Animator* a = anim.get();
  if (!a) throw std::runtime_error("TreeScript.anim is not set");
  a->Play("Destruct");
}

CR_COMPONENT(TreeScript) { r.Method("DestructTree", &TreeScript::DestructTree); }

}  // namespace cr
