#pragma once
// Marks a road segment between two points; nothing in the game reads them yet.

#include "platform/scene/Component.h"

namespace cr {

class RoadScript : public Component {
 public:
  Ref<Transform> transformA;
  Ref<Transform> transformB;

  void Reflect(FieldVisitor& v) override;
};

}  // namespace cr
