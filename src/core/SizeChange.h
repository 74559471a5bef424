#pragma once
// One size-curve record of a level: the objects whose scale follows the player's size, and the
// scales at the ends of the two curve ranges.

#include <vector>

#include "platform/base/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Transform.h"

namespace cr {

struct SizeChange {
  std::vector<Ref<Transform>> transformsAffected;
  Vec2 startToFeverSizes{1.0f, 1.2f};
  Vec2 feverToEndSizes{1.2f, 3.0f};
  bool hasEffectingParentT = false;
  std::vector<Ref<Transform>> effectingParents;

  void Reflect(FieldVisitor& v);
};

}  // namespace cr
