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

class BoxOverlapTest : public PhysicsFixture {};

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
    GameObject* a = Box("A", {0, 0, 0});
    GameObject* b = Box("B", {0, 0, 0});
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
    scene().DestroyImmediate(a);
    scene().DestroyImmediate(b);
  }
}

}  // namespace
}  // namespace cr::test
