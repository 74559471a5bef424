#pragma once
// Bullet's sequential-impulse solver with its work arrays given room when the world is made: a
// step with more bodies and contacts than any before (a floor breaking into a pile) does not grow
// them in play, up to the room given. The room is only reserved address space until a step uses it.

#include <btBulletDynamicsCommon.h>

namespace cr::physics {

class PreparedSolver final : public btSequentialImpulseConstraintSolver {
 public:
  static constexpr int kBodies = 2048;
  static constexpr int kContacts = 8192;
  static constexpr int kJoints = 1024;

  PreparedSolver();
};

}  // namespace cr::physics
