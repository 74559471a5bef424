#pragma once
// Bullet's discrete world with a constant-time body removal: it remembers where each moving body
// sits in its list instead of searching the list (switching one body off was linear in the world).

#include <btBulletDynamicsCommon.h>

namespace cr::physics {

class BulletWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  using btDiscreteDynamicsWorld::addRigidBody;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;
};

}  // namespace cr::physics
