#include "platform/physics/ColliderState.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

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

// Separating axes of two boxes: the faces of each and the cross products of their edges. A gap
// over kTouchDistance along any of them keeps them apart. Exact for overlap; at a corner-to-corner
// miss it may call "touching" a gap up to about 1.7 kTouchDistance. A trigger overlapping a box
// was most of a trigger pair's cost through GJK, whose penetration pass this never needs.
bool BoxesTouch(const btVector3& ha, const btTransform& poseA, const btVector3& hb, const btTransform& poseB) {
  const btMatrix3x3& ra = poseA.getBasis();
  const btMatrix3x3& rb = poseB.getBasis();
  // b's frame in a's: rotation r, offset t.
  const btMatrix3x3 r = ra.transposeTimes(rb);
  const btVector3 t = ra.transpose() * (poseB.getOrigin() - poseA.getOrigin());
  // Near-parallel edges give near-zero cross products; the epsilon keeps those axes harmless.
  constexpr btScalar kParallel = btScalar(1e-6);
  btScalar ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ar[i][j] = std::fabs(r[i][j]) + kParallel;
  const btScalar d = kTouchDistance;
  for (int i = 0; i < 3; ++i) {
    const btScalar extentB = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
    if (std::fabs(t[i]) > ha[i] + extentB + d) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar extentA = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
    const btScalar along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(along) > extentA + hb[j] + d) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // Axis: a's edge i × b's edge j, of length sin(angle); the gap scales with it.
      const btScalar len = std::sqrt(std::max(btScalar(0), btScalar(1) - r[i][j] * r[i][j]));
      if (len < btScalar(1e-4)) continue;  // parallel edges: the face axes decide
      const btScalar extentA = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
      const btScalar extentB = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
      const btScalar along = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::fabs(along) > extentA + extentB + d * len) return false;
    }
  }
  return true;
}

bool ShapesTouch(const ColliderState& a, const btTransform& poseA, const ColliderState& b, const btTransform& poseB) {
  if (a.dims.kind == Collider::Shape::Sphere) return SphereTouches(b.dims, poseB, poseA.getOrigin(), a.dims.radius);
  if (b.dims.kind == Collider::Shape::Sphere) return SphereTouches(a.dims, poseA, poseB.getOrigin(), b.dims.radius);
  if (a.dims.kind == Collider::Shape::Box && b.dims.kind == Collider::Shape::Box)
    return BoxesTouch(a.dims.half, poseA, b.dims.half, poseB);
  // Boxes and capsules: one distance query, no contact points kept.
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver depth;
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
