#pragma once
// A tree's fall: wired to its destructable's hit, it turns away from the hit and plays "Destruct".

#include "platform/kinds/Animator.h"
#include "platform/scene/Component.h"

namespace cr {

class TreeScript : public Component {
 public:
  Ref<Animator> anim;

  void Reflect(FieldVisitor& v) override;
  // Faces the horizontal part of the hit direction and falls (force is unused).
  void DestructTree(Vec3 direction, float force);
};

}  // namespace cr
