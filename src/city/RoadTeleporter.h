#pragma once
// A trigger volume at a road end: every hittable object (tag "Destructable") that leaves it is moved
// by the offset from the teleporter to its destination, keeping rotation and velocity, so the
// traffic loops along the road.

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace cr {

class RoadTeleporter : public Component {
 public:
  Ref<Transform> destination;
  Vec3 teleportOffset;

  void Reflect(FieldVisitor& v) override;
  // Moves a leaving "Destructable" collider's object; others are ignored.
  void OnTriggerExit(Collider* other) override;

  // Moves objectToTeleport by destination - teleporter + teleportOffset.
  void TeleportObject(Transform* objectToTeleport);
};

}  // namespace cr
