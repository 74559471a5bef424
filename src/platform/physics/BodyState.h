#pragma once
// The physics layer's record of one Rigidbody: its Bullet body (one shape, or a compound of its
// solid colliders), the triggers that ride with it, its joints and its place in the world's lists.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/physics/ColliderState.h"
#include "platform/physics/PhysicsCommon.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

class Rigidbody;
class RagdollPuppet;
class Transform;

namespace physics {

struct JointState;

struct BodyState {
  explicit BodyState(Rigidbody& rb);
  ~BodyState();

  Rigidbody* rb;
  Transform* tr = nullptr;  // the body's transform, set when it joins a world
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // the shape of a body without solid colliders
  std::vector<ColliderState*> solids;
  std::vector<ColliderState*> triggers;
  std::vector<JointState*> joints;
  ProxyInfo info;
  Motion motion = Motion::Dynamic;
  bool registered = false;
  bool queued = false;
  bool inWorld = false;   // in our lists (dynamic or kinematic)
  bool inBullet = false;  // added to the Bullet world
  bool dirty = false;     // its solids changed: the shape is rebuilt at the next flush
  bool wasActive = true;
  bool reportedNonFinite = false;
  bool nested = false;      // an ancestor has a body too: written back after it
  bool childColliders = false;  // some collider sits on a descendant, not on the body's object
  int depth = 0;
  int listIndex = -1;
  int layer = 0;
  Vec3 preVelocity;  // linear velocity before the last step
  RagdollPuppet* puppet = nullptr;
  bool puppetDriven = false;  // an active puppet's bone: a moved transform is its pin target, not a teleport

  Transform* transform() const { return tr; }
};

inline const ProxyInfo* InfoOf(const btCollisionObject* o) { return static_cast<const ProxyInfo*>(o->getUserPointer()); }
inline Motion MotionOf(const ProxyInfo* i) { return i->body ? i->body->motion : Motion::Static; }
inline bool IsTrigger(const ProxyInfo* i) { return i->collider && i->collider->trigger; }

}  // namespace physics
}  // namespace cr
