#include "platform/physics/ColliderState.h"

#include <BulletCollision/NarrowPhaseCollision/btConvexPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>

#include "platform/physics/PairRecord.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace cr::physics {

ColliderState::ColliderState(Collider& c) : col(&c) {
  static uint32_t next = 0;
  serial = ++next;
  ReserveSerial(serial);
  info.collider = this;
}

ColliderState::~ColliderState() {
  if (world) world->registry.UnregisterCollider(*this);
}

bool SphereTouches(const ShapeDims& d, const btTransform& pose, const btVector3& centre, float radius) {
  btVector3 p = pose.invXform(centre);
  switch (d.kind) {
    case Collider::Shape::Box: {
      btVector3 q(std::clamp(p.x(), -d.half.x(), d.half.x()), std::clamp(p.y(), -d.half.y(), d.half.y()),
                  std::clamp(p.z(), -d.half.z(), d.half.z()));
      return (p - q).length2() <= radius * radius;
    }
    case Collider::Shape::Sphere: {
      float r = radius + d.radius;
      return p.length2() <= r * r;
    }
    case Collider::Shape::Capsule: {
      btVector3 q(0, 0, 0);
      q[d.axis] = std::clamp(p[d.axis], -d.halfSegment, d.halfSegment);
      float r = radius + d.radius;
      return (p - q).length2() <= r * r;
    }
  }
  return false;
}

namespace {
// Stands in for the penetration depth search (its most costly part) when the distance query finds
// the shapes overlapping: it reports them touching at depth zero.
class OverlapIsEnough final : public btConvexPenetrationDepthSolver {
 public:
  bool calcPenDepth(btSimplexSolverInterface& /*simplex*/, const btConvexShape* /*a*/, const btConvexShape* /*b*/,
                    const btTransform& transA, const btTransform& /*transB*/, btVector3& v, btVector3& pa, btVector3& pb,
                    btIDebugDraw* /*draw*/) override {
    v.setValue(0, 1, 0);  // any axis: the query needs one to accept the result
    pa = pb = transA.getOrigin();
    return true;
  }
};
}  // namespace

bool ShapesTouch(const ColliderState& a, const btTransform& poseA, const ColliderState& b, const btTransform& poseB) {
  if (a.dims.kind == Collider::Shape::Sphere) return SphereTouches(b.dims, poseB, poseA.getOrigin(), a.dims.radius);
  if (b.dims.kind == Collider::Shape::Sphere) return SphereTouches(a.dims, poseA, poseB.getOrigin(), b.dims.radius);
  // Boxes and capsules: one distance query, no contact points kept. Once it finds the shapes
  // overlapping, how deep does not matter.
  btVoronoiSimplexSolver simplex;
  OverlapIsEnough depth;
  btGjkPairDetector gjk(static_cast<const btConvexShape*>(a.shape.get()), static_cast<const btConvexShape*>(b.shape.get()),
                        &simplex, &depth);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = poseA;
  input.m_transformB = poseB;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  return out.m_hasResult && out.m_distance < kTouchDistance;
}

}  // namespace cr::physics
