#include "platform/physics/ColliderState.h"

#include <BulletCollision/NarrowPhaseCollision/btConvexPenetrationDepthSolver.h>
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

namespace {

bool CentreInBoxCore(const ColliderState& box, const btTransform& pose, const btVector3& centre) {
  if (box.dims.kind != Collider::Shape::Box) return false;
  const btVector3 core = static_cast<const btBoxShape&>(*box.shape).getHalfExtentsWithoutMargin();
  const btVector3 p = pose.invXform(centre);
  return std::fabs(p.x()) <= core.x() && std::fabs(p.y()) <= core.y() && std::fabs(p.z()) <= core.z();
}

// The widest gap between two boxes over the axes of the separating-axis test (face normals of
// both, and the crossings of their edges, each of unit length; edges too near parallel are left to
// the faces). It is no more than their distance when they are apart; when it is below zero they
// overlap, by at least that much along every axis.
btScalar BoxGap(const btVector3& ha, const btTransform& a, const btVector3& hb, const btTransform& b) {
  const btMatrix3x3& ra = a.getBasis();
  const btMatrix3x3& rb = b.getBasis();
  const btVector3 ua[3] = {ra.getColumn(0), ra.getColumn(1), ra.getColumn(2)};
  const btVector3 ub[3] = {rb.getColumn(0), rb.getColumn(1), rb.getColumn(2)};
  const btVector3 t = b.getOrigin() - a.getOrigin();
  btScalar gap = -BT_LARGE_FLOAT;
  auto test = [&](const btVector3& axis) {
    const btScalar len2 = axis.length2();
    if (len2 < btScalar(1e-10)) return;
    const btScalar reachA = ha.x() * btFabs(ua[0].dot(axis)) + ha.y() * btFabs(ua[1].dot(axis)) + ha.z() * btFabs(ua[2].dot(axis));
    const btScalar reachB = hb.x() * btFabs(ub[0].dot(axis)) + hb.y() * btFabs(ub[1].dot(axis)) + hb.z() * btFabs(ub[2].dot(axis));
    gap = std::max(gap, (btFabs(t.dot(axis)) - reachA - reachB) / btSqrt(len2));
  };
  for (int i = 0; i < 3; ++i) {
    test(ua[i]);
    test(ub[i]);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) test(ua[i].cross(ub[j]));
  return gap;
}

// Boxes turned against each other by whole quarter turns only (most of a street: walls, floors,
// boxes on walls, people facing along the street) are square to each other, and the distance
// between them as the query sees them (each core grown by its margin in every direction) is the
// distance between the two cores, axis by axis, less both margins. Sets `distance` and says
// whether the pair is square; a pair even slightly turned is left to the query.
bool SquareDistance(const btBoxShape& a, const btTransform& pa, const btBoxShape& b, const btTransform& pb,
                    btScalar& distance) {
  const btMatrix3x3 r = pa.getBasis().transposeTimes(pb.getBasis());  // b's axes in a's frame
  const btVector3 ca = a.getHalfExtentsWithoutMargin(), cb = b.getHalfExtentsWithoutMargin();
  const btVector3 t = pa.invXform(pb.getOrigin());
  constexpr btScalar kSquare = btScalar(1e-5);
  btScalar gap2 = 0;
  for (int i = 0; i < 3; ++i) {
    int along = -1;
    for (int j = 0; j < 3; ++j) {
      const btScalar e = btFabs(r[i][j]);
      if (e > 1 - kSquare) along = j;
      else if (e > kSquare) return false;
    }
    if (along < 0) return false;
    const btScalar gap = btFabs(t[i]) - ca[i] - cb[along];
    if (gap > 0) gap2 += gap * gap;
  }
  distance = btSqrt(gap2) - a.getMargin() - b.getMargin();
  return true;
}

// How near the threshold a square pair may be and still skip the query: far more than the
// rounding of either answer, far less than any gap the game's pieces leave.
constexpr btScalar kSquareSlack = btScalar(1e-3);

// Leeway for float rounding in the box test: closer calls go to the distance query.
constexpr btScalar kGapSlack = btScalar(1e-4);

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
  // Each shape holds its own centre: one centre inside the other box's core (where the margin
  // cannot round it away) is an overlap. A level's first step meets thousands of these (a person
  // on a balcony, a box on a wall, inside the building's body).
  if (CentreInBoxCore(a, poseA, poseB.getOrigin()) || CentreInBoxCore(b, poseB, poseA.getOrigin())) return true;
  if (a.dims.kind == Collider::Shape::Box && b.dims.kind == Collider::Shape::Box) {
    const auto& boxA = static_cast<const btBoxShape&>(*a.shape);
    const auto& boxB = static_cast<const btBoxShape&>(*b.shape);
    // Square boxes (a level's first step meets thousands: people on floors, boxes against walls)
    // are measured directly; only a call too near the touching distance goes to the query.
    if (btScalar d; SquareDistance(boxA, poseA, boxB, poseB, d)) {
      if (d < kTouchDistance - kSquareSlack) return true;
      if (d > kTouchDistance + kSquareSlack) return false;
    } else {
      // The distance query sees each box with its corners rounded by its margin: it lies between
      // the box and its core (the box less the margin). Boxes clearly apart, or cores clearly
      // overlapping, need no query.
      if (BoxGap(a.dims.half, poseA, b.dims.half, poseB) >= kTouchDistance + kGapSlack) return false;
      if (BoxGap(boxA.getHalfExtentsWithoutMargin(), poseA, boxB.getHalfExtentsWithoutMargin(), poseB) < -kGapSlack)
        return true;
    }
  }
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
