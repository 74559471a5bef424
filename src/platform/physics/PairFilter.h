#pragma once
// Bullet's pair filter with our rules: the layer matrix; triggers need a body on one side; solid
// contacts need a dynamic body on one side; a ragdoll's own parts only when it allows them.

#include <btBulletDynamicsCommon.h>

namespace cr::physics {

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace cr::physics
