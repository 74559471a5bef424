// Whether two boxes touch, as a trigger asks it, must agree with Bullet's distance query on the
// shapes (boxes with their corners rounded by the margin), whatever their sizes and turns: the
// quick box test may only answer where that query's answer is certain.

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <random>
#include <string>

#include "PhysicsFixture.h"
#include "platform/physics/PhysicsCommon.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace cr::test {
namespace {

bool DistanceSaysTouching(const physics::ColliderState& a, const btTransform& pa, const physics::ColliderState& b,
                          const btTransform& pb) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver depth;
  btGjkPairDetector gjk(static_cast<const btConvexShape*>(a.shape.get()), static_cast<const btConvexShape*>(b.shape.get()),
                        &simplex, &depth);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = pa;
  input.m_transformB = pb;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  return out.m_hasResult && out.m_distance < physics::kTouchDistance;
}

class BoxOverlapTest : public PhysicsFixture {
 protected:
  // The two boxes each test sizes and places again and again.
  GameObject* a_ = Box("A", {0, 0, 0});
  GameObject* b_ = Box("B", {0, 0, 0});
};

TEST_F(BoxOverlapTest, TheBoxTestAgreesWithTheDistanceQuery) {
  struct Sizes {
    const char* name;
    float lo, hi, spread;  // box sizes drawn in [lo, hi], centres within spread of each other
  };
  const Sizes cases[] = {
      {"people and props", 0.2f, 2.0f, 2.0f},
      {"flat slabs", 0.05f, 6.0f, 4.0f},
      {"near misses", 1.0f, 1.0f, 1.2f},
  };
  std::mt19937 rng(7);
  auto draw = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto turn = [&] {
    btVector3 axis(draw(-1, 1), draw(-1, 1), draw(-1, 1));
    if (axis.length2() < 1e-4f) axis = btVector3(0, 1, 0);
    return btQuaternion(axis.normalized(), draw(0, 6.3f));
  };
  for (const Sizes& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject *a = a_, *b = b_;
    int touching = 0, apart = 0;
    for (int i = 0; i < 400; ++i) {
      a->GetComponent<BoxCollider>()->SetSize({draw(k.lo, k.hi), draw(k.lo, k.hi), draw(k.lo, k.hi)});
      b->GetComponent<BoxCollider>()->SetSize({draw(k.lo, k.hi), draw(k.lo, k.hi), draw(k.lo, k.hi)});
      world().impl().registry.Flush();
      const physics::ColliderState& ca = a->GetComponent<BoxCollider>()->state();
      const physics::ColliderState& cb = b->GetComponent<BoxCollider>()->state();
      btTransform pa(turn(), btVector3(0, 0, 0));
      btTransform pb(turn(), btVector3(draw(-k.spread, k.spread), draw(-k.spread, k.spread), draw(-k.spread, k.spread)));
      // Every fourth pair sits square, as most of a street does.
      if (i % 4 == 0) pa.setIdentity(), pb.setBasis(btMatrix3x3::getIdentity());
      const bool expected = DistanceSaysTouching(ca, pa, cb, pb);
      EXPECT_EQ(physics::ShapesTouch(ca, pa, cb, pb), expected) << "pair " << i;
      (expected ? touching : apart)++;
    }
    EXPECT_GT(touching, 40);
    EXPECT_GT(apart, 40);
  }
}

// Square pairs (turned against each other by quarter turns only, as walls, floors, boxes on walls
// and people along a street are) are measured without the query: the answer must be the query's
// for pairs apart, touching, just inside or just outside the touching distance, along one axis or
// across an edge, and for pairs turned a hair off square.
TEST_F(BoxOverlapTest, SquarePairsAgreeWithTheDistanceQuery) {
  struct Case {
    const char* name;
    int axes;      // how many axes the gap is open along (1: faces, 2: across an edge)
    float gapLo, gapHi;  // the gap between the boxes along each open axis
    float offSquare;     // radians the second box is turned off square
    bool touches, parts;  // whether some of the pairs touch, and some do not
  };
  const Case cases[] = {
      {"faces touching or overlapping", 1, -0.06f, 0.0f, 0.0f, true, false},
      {"faces about the touching distance", 1, 0.0f, 0.03f, 0.0f, true, true},
      {"faces apart", 1, 0.03f, 1.0f, 0.0f, false, true},
      {"edges about the touching distance (their corners rounded)", 2, -0.06f, 0.0f, 0.0f, true, true},
      {"a hair off square", 1, -0.02f, 0.03f, 2e-4f, true, true},
  };
  std::mt19937 rng(11);
  auto draw = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const btVector3 axes[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject *a = a_, *b = b_;
    int touching = 0, apart = 0;
    for (int i = 0; i < 300; ++i) {
      const btVector3 ha(draw(0.2f, 6), draw(0.2f, 6), draw(0.2f, 6)), hb(draw(0.2f, 6), draw(0.2f, 6), draw(0.2f, 6));
      a->GetComponent<BoxCollider>()->SetSize({2 * ha.x(), 2 * ha.y(), 2 * ha.z()});
      b->GetComponent<BoxCollider>()->SetSize({2 * hb.x(), 2 * hb.y(), 2 * hb.z()});
      world().impl().registry.Flush();
      const physics::ColliderState& ca = a->GetComponent<BoxCollider>()->state();
      const physics::ColliderState& cb = b->GetComponent<BoxCollider>()->state();
      // Both turned by quarter turns about the world's axes, a somewhere along the street.
      auto quarters = [&] {
        btQuaternion q = btQuaternion::getIdentity();
        for (const btVector3& axis : axes) q = q * btQuaternion(axis, SIMD_HALF_PI * static_cast<float>(rng() % 4));
        return q;
      };
      const btTransform pa(quarters(), btVector3(draw(-60, 60), draw(0, 30), draw(-60, 60)));
      btQuaternion qb = quarters() * btQuaternion(axes[rng() % 3], k.offSquare);
      const btMatrix3x3 inA = pa.getBasis().transpose() * btMatrix3x3(qb);
      // b's reach along each of a's axes, then a gap drawn along the open ones.
      btVector3 offset(0, 0, 0);
      const int first = static_cast<int>(rng() % 3);
      for (int n = 0; n < 3; ++n) {
        const int axis = (first + n) % 3;
        const btScalar reachB = hb.x() * btFabs(inA[axis][0]) + hb.y() * btFabs(inA[axis][1]) + hb.z() * btFabs(inA[axis][2]);
        const float side = rng() % 2 ? 1.0f : -1.0f;
        if (n < k.axes) offset[axis] = side * (ha[axis] + reachB + draw(k.gapLo, k.gapHi));
        else offset[axis] = draw(-0.5f, 0.5f) * std::min(ha[axis], reachB);
      }
      const btTransform pb(qb, pa(offset));
      const bool expected = DistanceSaysTouching(ca, pa, cb, pb);
      EXPECT_EQ(physics::ShapesTouch(ca, pa, cb, pb), expected) << "pair " << i;
      (expected ? touching : apart)++;
    }
    EXPECT_EQ(touching > 20, k.touches) << touching << " of the pairs touch";
    EXPECT_EQ(apart > 20, k.parts) << apart << " of the pairs do not touch";
  }
}

}  // namespace
}  // namespace cr::test
