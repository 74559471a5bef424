#pragma once
// The side particles the player leaves on a wall it climbs. The climbing work gives it its
// fields and its start and stop operations; the controller only holds a reference for now.

#include "platform/scene/Component.h"

namespace cr {

class Transform;

class BodyParticlesManager : public Component {
 public:
  // Starts emitting on `side` of the player (-1 left, 1 right), the effects under parentTransform.
  void StartParticleOnSide(int side, Transform* parentTransform, bool scaled);
  // Stops emitting.
  void StopEmit();
};

}  // namespace cr
