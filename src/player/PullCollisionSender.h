#pragma once
// The trigger on the player that takes in pulled people: anything on the pulled layer that
// enters it leaves the puller's list and is destroyed. It sits on a child with a body of its own,
// so its entries reach only this component and not the player's contact handlers.

#include "platform/physics/Collider.h"
#include "platform/scene/Component.h"
#include "player/PullObjectsInRadius.h"

namespace cr {

class PullCollisionSender : public Component {
 public:
  Ref<PullObjectsInRadius> pullObjectsInRadiusClass;
  int pullLayer = 0;

  void Reflect(FieldVisitor& v) override;
  // Copies the puller's pulled layer.
  void OnEnable() override;
  // Destroys a pulled object that reaches the player.
  void OnTriggerEnter(Collider* other) override;
};

}  // namespace cr
