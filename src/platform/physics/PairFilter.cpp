#include "platform/physics/PairFilter.h"

#include "platform/physics/BodyState.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/ColliderState.h"
#include "platform/physics/RagdollPuppet.h"
#include "platform/physics/Rigidbody.h"

namespace cr::physics {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const ProxyInfo* a = InfoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
  const ProxyInfo* b = InfoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) return true;
  if (a->body && a->body == b->body) return false;
  if (a->body && b->body && !IsTrigger(a) && !IsTrigger(b)) {
    const uint32_t ga = a->body->rb->collisionGroup(), gb = b->body->rb->collisionGroup();
    if (ga && gb && ga != gb) return false;
  }
  Motion ma = MotionOf(a), mb = MotionOf(b);
  if (IsTrigger(a) || IsTrigger(b)) {
    if (ma == Motion::Static && mb == Motion::Static) return false;
  } else if (ma != Motion::Dynamic && mb != Motion::Dynamic) {
    return false;
  }
  // A ragdoll's own parts: only when it allows them, and never in a continuous-collision sweep,
  // which stops a part short of its neighbour whatever the joints between them do.
  if (a->body && b->body && a->body->puppet && a->body->puppet == b->body->puppet &&
      (!a->body->puppet->internalCollisions() || BulletWorld::sweeping))
    return false;
  return true;
}

}  // namespace cr::physics
