/*
 * Answers ray and sphere queries from the Bullet world and translates what it finds into
 * colliders. Both queries flush the registry and turn away bad input before they search. Layers
 * are tested first on the whole proxy, then on the single collider where one object carries
 * several, since those may lie on different layers. The ray keeps only its nearest hit; the sphere
 * fills the caller's array until it is full.
 */
#include "platform/physics/PhysicsQueries.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

namespace cr::physics {

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers, const BodyRegistry& r)
      : ClosestRayResultCallback(from, to), layerMask(mask), hitTriggers(triggers), registry(r) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = static_cast<int>(mask);
  }
  // Only the proxy's group is held against the ray's mask; the proxy's own mask is not asked, so
  // what an object collides with has no bearing on whether a ray sees it.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
    const ProxyInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!info) return false;
    return hitTriggers || !IsTrigger(info);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // A compound's children keep their own layers.
    const ColliderState* c = registry.ColliderOf(InfoOf(r.m_collisionObject), child);
    // Returning the fraction unchanged rejects this child without shortening the ray: a child on
    // an unwanted layer at 0.3 does not hide a wanted one at 0.6.
    if (c && !((1u << c->layer) & layerMask)) return m_closestHitFraction;
    // Recorded only for accepted hits, so that after the test it belongs to the same hit as
    // m_collisionObject. Set before the layer check, it could name a rejected child.
    childIndex = child;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  uint32_t layerMask;
  bool hitTriggers;
  const BodyRegistry& registry;
  int childIndex = -1;
};


}  // namespace

bool PhysicsQueries::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, LayerMask mask,
                                 QueryTriggers triggers) {
  w_.registry.Flush();
  const char* bad = !origin.IsFinite() ? "origin" : !direction.IsFinite() ? "direction" : std::isnan(maxDistance) ? "maxDistance" : nullptr;
  if (bad) {
    // Once per world: a broken aim would say it every frame.
    if (!reportedBadRay_) {
      reportedBadRay_ = true;
      Log::Error("Physics.Raycast: {} is not finite (origin ({}, {}, {}), direction ({}, {}, {}), maxDistance {}); "
                 "nothing is hit", bad, origin.x, origin.y, origin.z, direction.x, direction.y, direction.z, maxDistance);
    }
    return false;
  }
  Vec3 dir = direction.normalized();
  // Zero and negative distances end here; NaN was already turned away above.
  if (dir == Vec3::zero() || !(maxDistance > 0.0f)) return false;
  // An infinite maxDistance is allowed and is cut here, which keeps the ray's end point finite.
  float length = std::min(maxDistance, Physics::kMaxRayDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  RayCallback cb(from, to, mask.value, triggers == QueryTriggers::Collide, w_.registry);
  w_.world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  const ProxyInfo* info = InfoOf(cb.m_collisionObject);
  ColliderState* c = w_.registry.ColliderOf(info, cb.childIndex);
  if (!c) return false;
  if (hit) {
    hit->point = ToVec(cb.m_hitPointWorld);
    hit->normal = ToVec(cb.m_hitNormalWorld).normalized();
    // The fraction runs from 0 to 1 over the cut length, not over maxDistance: 0.25 of a 40 unit
    // ray is 10.
    hit->distance = cb.m_closestHitFraction * length;
    hit->collider = c->col;
    hit->rigidbody = c->owner ? c->owner->rb : nullptr;
    hit->transform = c->owner ? c->owner->rb->transform() : c->tr;
  }
  return true;
}

int PhysicsQueries::OverlapSphere(Vec3 centre, float radius, Collider** results, int size, LayerMask mask,
                                      QueryTriggers triggers) {
  w_.registry.Flush();
  // The comparison is negated so that a NaN radius fails too. A radius of 0 passes and tests a
  // single point.
  if (!results || size <= 0 || !(radius >= 0.0f) || !centre.IsFinite()) return 0;
  int count = 0;
  btVector3 c = ToBt(centre);
  bool withTriggers = triggers == QueryTriggers::Collide;
  auto visit = [&](btBroadphaseProxy* proxy) {
    // Returning does not stop the tree walk, so once the array is full the remaining visits do
    // nothing.
    if (count >= size) return;
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask.value)) return;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const ProxyInfo* info = InfoOf(obj);
    if (!info) return;
    if (info->collider) {
      if (info->collider->trigger && !withTriggers) return;
      if (SphereTouches(info->collider->dims, obj->getWorldTransform(), c, radius)) results[count++] = info->collider->col;
      return;
    }
    const BodyState* b = info->body;
    // One object stands for all the solids of a body, so each is tested by itself and the body can
    // add several results. The size is checked again here because the array may fill partway
    // through.
    for (ColliderState* s : b->solids) {
      if (count >= size) return;
      if (!((1u << s->layer) & mask.value)) continue;
      // The collider's pose is the body's pose times its local one: a body at (10, 0, 0) without
      // rotation and a local offset of (0, 2, 0) test the shape at (10, 2, 0).
      if (SphereTouches(s->dims, obj->getWorldTransform() * s->bodyLocal, c, radius)) results[count++] = s->col;
    }
  };
  LeafVisitor<decltype(visit)> visitor(visit);
  btVector3 r(radius, radius, radius);
  // The tree compares boxes only, so the sphere's bounding box gathers candidates and
  // SphereTouches decides on each: centre 0 with radius 2 searches from -2 to 2 on each axis.
  btDbvtVolume volume = btDbvtVolume::FromMM(c - r, c + r);
  // Bullet's broadphase keeps moving and settled proxies in separate trees, so both are searched.
  // The walk borrows the world's node stack, so the visitor must not start another query that uses
  // it.
  for (btDbvt& set : w_.broadphase.m_sets) set.collideTVNoStackAlloc(set.m_root, volume, w_.nodeStack, visitor);
  return count;
}

}  // namespace cr::physics
