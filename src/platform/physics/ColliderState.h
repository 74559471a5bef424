#pragma once
// The physics layer's record of one collider: its Bullet shape, where it sits in its body, and
// whether it is in the world. Every collider gets a serial number for life.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

#include "platform/base/Math.h"
#include "platform/base/SlabPool.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsCommon.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

class GameObject;
class Transform;

namespace physics {

// A collider's shape after scaling, for the overlap tests.
struct ShapeDims {
  Collider::Shape kind = Collider::Shape::Box;
  btVector3 half{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                // sphere, capsule
  float halfSegment = 0.0f;           // capsule: half the length between the cap centres
  int axis = 1;                       // capsule
};

// From a pool of its own, as a body's state is.
struct ColliderState : PoolAllocated<ColliderState> {
  explicit ColliderState(Collider& c);
  ~ColliderState();

  Collider* col;
  Transform* tr = nullptr;  // the collider's own transform, set when it registers
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  uint32_t serial;
  bool registered = false;  // enabled and active: wants to be in the world
  bool queued = false;      // in the world's pending list
  bool attached = false;    // in Bullet, as a static, a body trigger or a body solid
  bool trigger = false;     // as attached
  bool reportedNonFinite = false;
  BodyState* owner = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // statics and triggers only
  ProxyInfo info;
  btTransform local = btTransform::getIdentity();  // shape pose in the owner's object frame
  btTransform bodyLocal = btTransform::getIdentity();  // and in its Bullet body's (about the centre of mass)
  Vec3 scale{1, 1, 1};                             // lossy scale the shape was built for
  ShapeDims dims;
  int listIndex = -1;  // in the world's statics or the owner's triggers
  int queueIndex = -1;  // in the world's pending list, while queued
  int childIndex = -1;  // in the owner's solids
  int layer = 0;
  uint32_t triggerPairs = 0;  // trigger pairs of the last step that involve this collider
  GameObject* go = nullptr;
};

// Whether a collider's exact shape at a pose meets a sphere.
bool SphereTouches(const ShapeDims& d, const btTransform& pose, const btVector3& centre, float radius);
// Whether two colliders' exact shapes at their poses touch (yes or no, no contact points).
bool ShapesTouch(const ColliderState& a, const btTransform& poseA, const ColliderState& b, const btTransform& poseB);

}  // namespace physics
}  // namespace cr
