#pragma once
// The puller of knocked-down people around the player. Only its radius is here, which the
// player's size scales; the pulling itself comes with the people.

#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace cr {

class PullObjectsInRadius : public Component {
 public:
  float sphereCastRadius = 50.0f;  // 5..200

  void Reflect(FieldVisitor& v) override;

  // Sets the radius; a negative one becomes 0.
  void ChangeRadius(float newRadius);
  float GetRadius() const { return sphereCastRadius; }
};

}  // namespace cr
