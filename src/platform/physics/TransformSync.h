#pragma once
// Keeps Bullet and the transforms in step: before a step, static colliders and kinematic bodies move
// to their transforms and dynamic bodies moved by code are teleported; after it, awake dynamic
// bodies write their pose back (parents before nested children).

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene/Object.h"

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

  // Follows a transform that carries a body or collider: its moves are listed from now on.
  void Watch(Transform& t);
  // A watched transform changed (called once until its change flag is cleared).
  void Moved(Transform& t);
  // A kinematic body with triggers moved (or arrived): its triggers' sleep is followed from now.
  void MarkAwake(BodyState& b);
  // The body leaves the sync's lists.
  void Forget(BodyState& b);
  // Everything that moved since the last step, into Bullet.
  void BeforeStep();
  // Awake dynamic bodies, back to their transforms.
  void AfterStep(float dt);
  // Wakes the sleeping bodies whose bounds meet the box (kinematic ones only when asked).
  void WakeAround(const btVector3& lo, const btVector3& hi, bool kinematicsToo = false);
  // The same for each box (what a destroyed tree leaves): dynamic bodies only.
  void WakeAround(const std::vector<std::pair<btVector3, btVector3>>& boxes);

  bool nestedDirty = false;  // the nested dynamic bodies or their depths changed

 private:
  void SyncTransform(Transform& t);
  void SyncStatic(ColliderState& c);
  void FollowKinematic(BodyState& b);
  // The body's colliders on the moved transform: a new scale, centre or place in the body.
  bool CheckColliders(BodyState& b, const Transform& moved);
  void Teleport(BodyState& b);
  void WriteBackBody(BodyState& b, float dt);
  void RebuildNested();

  PhysicsWorld::Impl& w_;
  std::vector<Ref<Transform>> moved_;  // watched transforms changed since the last step
  std::vector<ColliderState*> toReattach_;
  std::vector<BodyState*> waking_;  // kinematic bodies a walk of the tree woke
  // Shapes replaced by a rescale, kept until their body has let go of them (reused storage).
  std::vector<std::unique_ptr<btCollisionShape>> oldShapes_;
  std::vector<BodyState*> awake_;  // kinematic bodies with triggers that moved lately
  uint64_t steps_ = 0;
  std::vector<BodyState*> nestedDynamics_;  // by depth: parents before children
};

}  // namespace physics
}  // namespace cr
