#pragma once
// The physics layer's record of one Rigidbody: its Bullet body (one shape, or a compound of its
// solid colliders), the triggers that ride with it, its joints and its place in the world's lists.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/SlabPool.h"
#include "platform/physics/ColliderState.h"
#include "platform/physics/PhysicsCommon.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

class Rigidbody;
class RagdollPuppet;
class Transform;

namespace physics {

struct JointState;

// From a pool of its own: a level makes one for every floor piece and frees them together.
struct BodyState : PoolAllocated<BodyState> {
  explicit BodyState(Rigidbody& rb);
  ~BodyState();

  Rigidbody* rb;
  Transform* tr = nullptr;  // the body's transform, set when it joins a world
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // the shape of a body without solid colliders
  ColliderList solids;
  ColliderList triggers;
  std::vector<JointState*> joints;
  ProxyInfo info;
  Motion motion = Motion::Dynamic;
  bool registered = false;
  bool queued = false;
  bool inWorld = false;   // in our lists (dynamic or kinematic)
  bool inBullet = false;  // added to the Bullet world
  // Registered, but kinematic with nothing to collide with (an intact floor's piece): it waits
  // outside our lists, with no Bullet body, until it gets a collider, a joint or turns dynamic.
  bool dormant = false;
  bool dirty = false;     // its solids or motion changed: the body is rebuilt at the next flush
  bool listedDirty = false;  // in the registry's dirty list (a rebuild outside the flush leaves it there)
  bool motionChanged = false;  // switched between kinematic and dynamic since the last rebuild
  bool heldVelocity = false;   // the Rigidbody's velocity fields are the body's until the rebuild
  bool wasActive = true;
  bool reportedNonFinite = false;
  bool nested = false;      // an ancestor has a body too: written back after it
  bool childColliders = false;  // some collider sits on a descendant, not on the body's object
  int depth = 0;
  int listIndex = -1;
  int queueIndex = -1;  // in the registry's pending list, while queued
  int dirtyIndex = -1;  // in the registry's dirty list, while listed
  int awakeIndex = -1;  // in the sync's list of kinematic bodies that moved lately
  uint64_t lastMove = 0;  // the step it last moved in (kinematic)
  // The centre of mass in the object's frame: the Bullet body sits there.
  btVector3 com{0, 0, 0};
  // Forces and torques given while the body was not in Bullet yet, per ForceMode.
  Vec3 heldForce[4], heldTorque[4];
  bool hasHeldForces = false;
  Vec3 preVelocity;  // linear velocity before the last step
  RagdollPuppet* puppet = nullptr;
  bool puppetDriven = false;  // an active puppet's bone: a moved transform is its pin target, not a teleport
  // A ragdoll part touching something that does not give way, and that surface's normal out
  // towards the part at its deepest contact (joint projection).
  bool braced = false;
  btVector3 braceNormal{0, 0, 0};
  btScalar braceDepth = 0;

  Transform* transform() const { return tr; }
  // In Bullet and up to date: velocities and forces go straight to the Bullet body.
  bool Live() const { return inBullet && !dirty && !queued; }
  // The object's pose from the Bullet body's (which sits at the centre of mass).
  btTransform ObjectPoseFromBody() const { return body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -com); }
  // Where the Bullet body goes for an object pose.
  btTransform BodyPoseFor(const btTransform& objectPose) const {
    return objectPose * btTransform(btQuaternion::getIdentity(), com);
  }
};

inline const ProxyInfo* InfoOf(const btCollisionObject* o) { return static_cast<const ProxyInfo*>(o->getUserPointer()); }
inline Motion MotionOf(const ProxyInfo* i) { return i->body ? i->body->motion : Motion::Static; }
inline bool IsTrigger(const ProxyInfo* i) { return i->collider && i->collider->trigger; }

}  // namespace physics
}  // namespace cr
