#pragma once
// Ray and overlap queries against the world, without allocating.

#include "platform/base/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

class Collider;
struct RaycastHit;
enum class QueryTriggers;

namespace physics {

class PhysicsQueries {
 public:
  explicit PhysicsQueries(PhysicsWorld::Impl& world) : w_(world) {}
  PhysicsQueries(const PhysicsQueries&) = delete;
  PhysicsQueries& operator=(const PhysicsQueries&) = delete;

  // The nearest hit along the ray, never the collider the ray starts in.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, LayerMask mask, QueryTriggers triggers);
  // Up to `size` colliders whose exact shape meets the sphere.
  int OverlapSphere(Vec3 centre, float radius, Collider** results, int size, LayerMask mask, QueryTriggers triggers);

 private:
  PhysicsWorld::Impl& w_;
  bool reportedBadRay_ = false;
};

}  // namespace physics
}  // namespace cr
