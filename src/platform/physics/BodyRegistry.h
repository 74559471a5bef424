#pragma once
// The world's bodies, colliders and joints: which are registered, which Bullet object stands for
// each, and bringing pending changes into Bullet. A body's solid colliders make up its one Bullet
// rigid body (a single shape, or a compound when there are several or one is offset); a trigger
// collider, and every collider without a body, is a Bullet object of its own.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Object.h"
#include "platform/physics/BodyState.h"
#include "platform/physics/ColliderState.h"
#include "platform/physics/JointState.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

class GameObject;
class Rigidbody;
class Scene;
class Transform;

namespace physics {

class BodyRegistry {
 public:
  explicit BodyRegistry(PhysicsWorld::Impl& world) : w_(world) {}
  BodyRegistry(const BodyRegistry&) = delete;
  BodyRegistry& operator=(const BodyRegistry&) = delete;

  // Registration, called by the components.
  void RegisterBody(BodyState& b);
  void UnregisterBody(BodyState& b);
  void RegisterCollider(ColliderState& c);
  void UnregisterCollider(ColliderState& c);
  // Mass, drag, gravity, kinematic or rotation freeze changed.
  void BodySettingsChanged(BodyState& b);
  // Size, centre, trigger flag or material changed.
  void ColliderChanged(ColliderState& c);
  JointState* AddJoint(BodyState& parent, BodyState& child, const JointDef& def);
  void RemoveJoint(JointState* j);
  // After a step: closes the gaps it left in joints by moving the parts (those against a wall or the
  // ground last), so a ragdoll hit hard stays in one piece.
  void ProjectJoints();
  // Puppet flags that the pair filter reads changed: forget and refind the body's pairs.
  void RefreshPairs(BodyState& b);
  // A collider or body left out of a batch's pairs while waiting to be destroyed, and then kept
  // (moved out of the tree that goes): its pairs are looked for now.
  void Rejoin(ProxyInfo& info, btCollisionObject* object);
  // A layer changed: the object's colliders take it at once (for queries too).
  void LayerChanged(GameObject& go);
  // A force or torque given to a body that is not in Bullet yet: applied when it gets there.
  void HoldForce(BodyState& b, Vec3 amount, int mode, bool torque);
  // Takes everything out of Bullet when the world goes first.
  void Clear();

  // Brings pending registrations into Bullet.
  void Flush();
  // Room for play after a level came in: memory for `bodies` more bodies entering Bullet with a
  // collider each (shape, proxy, tree nodes, partner lists as they grow in a pile) and room in
  // the lists, so that breaking floors and debris meeting in play take nothing from the heap.
  void ReservePlayRoom(int bodies);

  // The body of a registered collider, from its own object up; null when it is static.
  BodyState* FindOwner(const ColliderState& c) const;
  void Attach(ColliderState& c, BodyState* owner);
  // With rebuildNow the body stops using the collider's shape at once (it may go right after).
  void Detach(ColliderState& c, bool rebuildNow);
  void RebuildBody(BodyState& b);
  // Takes the body's core out of Bullet, waking what rested on it; a rebuild brings it back.
  void DropCore(BodyState& b);
  void UpdateNested(BodyState& b);
  void BuildShape(ColliderState& c);
  btTransform ColliderPose(const ColliderState& c) const;
  void AddOwnObject(ColliderState& c);
  void RemoveOwnObject(ColliderState& c);
  void MoveOwnObject(ColliderState& c, const btTransform& pose);
  // A collider's own object, moved or put to sleep: its broadphase bounds follow.
  void RefreshBounds(btCollisionObject& o);
  // Moves a body's triggers to its pose and gives them its activation.
  void SyncBodyTriggers(BodyState& b, bool active);
  // The collider a Bullet object (and, for a compound, its child) stands for.
  ColliderState* ColliderOf(const ProxyInfo* info, int childIndex) const;
  void ReportNonFinite(BodyState& b, const char* what, Vec3 value);
  void ResetToRest(BodyState& b);

  std::vector<BodyState*> dynamics;
  std::vector<BodyState*> kinematics;
  std::vector<ColliderState*> statics;
  // Registered bodies waiting outside the lists above (see BodyState::dormant).
  std::vector<BodyState*> dormant;

 private:
  uint32_t FilterMask(int layer) const;
  void AddBody(BodyState& b);
  // A kinematic body with no collider, joint or held force to bring in: it can wait.
  bool CanWait(const BodyState& b) const;
  bool HasColliderToClaim(const BodyState& b, const Transform* t) const;
  void MakeDormant(BodyState& b);
  // A waiting body is needed now: into the lists, with its Bullet body built at the next flush.
  void Revive(BodyState& b);
  void Undorm(BodyState& b);
  void RemoveBody(BodyState& b);
  void ApplyMotion(BodyState& b);
  void AddCoreToBullet(BodyState& b);
  void RemoveCoreFromBullet(BodyState& b);
  void SetLists(BodyState& b);
  void UnlistBody(BodyState& b);
  void ClaimColliders(BodyState& b, Transform* t);
  void ReleaseColliders(BodyState& b);
  void MarkDirty(BodyState& b);
  void ApplyHeldForces();
  // Removals that wake nothing: the world or the scene is going.
  bool Quiet(const Scene* scene) const;
  void Queue(ColliderState& c);
  void Queue(BodyState& b);
  void SetSerials(BodyState& b);
  void BuildJoints();
  void BuildJoint(JointState& j);
  void DropJointFromBullet(JointState& j);
  // Wakes what lies in the old bounds of something leaving Bullet; for a tree being destroyed,
  // at the next flush, when all of it is gone.
  void WakeAround(const btVector3& lo, const btVector3& hi, const GameObject& leaving);
  // Between these, objects entering Bullet skip the broadphase's pair query; the end finds the
  // pairs of all of them in one pass.
  void BeginPairBatch();
  void EndPairBatch();
  // An object of the batch moved in Bullet: its pairs are looked for at the end too.
  void Touched(btCollisionObject* o) {
    if (pairBatch_) batchAdded_.push_back(o);
  }

  PhysicsWorld::Impl& w_;
  std::vector<BodyState*> pendingBodies_;
  std::vector<ColliderState*> pendingColliders_;
  std::vector<BodyState*> dirtyBodies_;
  std::vector<std::unique_ptr<JointState>> joints_;
  bool jointsPending_ = false;
  std::vector<ColliderState*> scratchColliders_;
  std::vector<Transform*> nestedStack_;  // RemoveBody's walk below a body
  std::vector<Ref<Rigidbody>> heldForces_;
  std::vector<std::pair<btVector3, btVector3>> laterWakes_;
  bool pairBatch_ = false;
  uint32_t batchSerial_ = 0;
  std::vector<btCollisionObject*> batchAdded_;  // and moved while the batch was on
  // The walks of a batch's end: its triggers and dynamic bodies, and those already in the world.
  btDbvt freshTree_, othersTree_;
  std::vector<btDbvtProxy*> freshMoving_;
};

}  // namespace physics
}  // namespace cr
