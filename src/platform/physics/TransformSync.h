#pragma once
// Keeps Bullet and the transforms in step: before a step, static colliders and kinematic bodies move
// to their transforms and dynamic bodies moved by code are teleported; after it, awake dynamic
// bodies write their pose back (parents before nested children).

#include <btBulletDynamicsCommon.h>

#include <vector>

#include "platform/physics/BodyState.h"
#include "platform/physics/ColliderState.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

class Transform;

namespace physics {

class TransformSync {
 public:
  explicit TransformSync(PhysicsWorld::Impl& world);
  TransformSync(const TransformSync&) = delete;
  TransformSync& operator=(const TransformSync&) = delete;

  // Everything that moved since the last step, into Bullet.
  void BeforeStep();
  // Awake dynamic bodies, back to their transforms.
  void AfterStep();
  // Wakes the sleeping bodies whose bounds meet the box (kinematic ones only when asked).
  void WakeAround(const btVector3& lo, const btVector3& hi, bool kinematicsToo = false);

  bool nestedDirty = false;  // the nested dynamic bodies or their depths changed

 private:
  void SyncStatics();
  void SyncKinematics();
  void SyncDynamics();
  bool CheckColliders(BodyState& b);
  void FollowLayers(BodyState& b);
  void Teleport(BodyState& b);
  void WriteBackBody(BodyState& b);
  void RebuildNested();

  PhysicsWorld::Impl& w_;
  std::vector<Transform*> toClear_;
  std::vector<ColliderState*> toReattach_;
  std::vector<BodyState*> nestedDynamics_;  // by depth: parents before children
};

}  // namespace physics
}  // namespace cr
