/*
 * Checks sphere overlap queries that write the colliders they find into a caller's array and
 * return how many they wrote. Each test builds its own small scene through the fixture, then
 * compares counts and buffer contents. Static scenes are queried with no step run first; only the
 * falling body needs simulated time before its query.
 */
#include <set>

#include "PhysicsFixture.h"

namespace cr::test {
namespace {

class OverlapTest : public PhysicsFixture {};

TEST_F(OverlapTest, NeverWritesMoreThanTheBuffer) {
  for (int i = 0; i < 5; ++i) Ball(("Ball" + std::to_string(i)).c_str(), {static_cast<float>(i), 0, 0}, 0.4f);
  // A marker address that is only compared, never dereferenced, so a slot still holding it was not
  // written.
  Collider* sentinel = reinterpret_cast<Collider*>(0x1);
  struct SizeCase {
    int size;
    int expected;
  };
  for (SizeCase c : {SizeCase{8, 5}, SizeCase{5, 5}, SizeCase{3, 3}, SizeCase{1, 1}, SizeCase{0, 0}}) {
    SCOPED_TRACE(c.size);
    // One slot more than the largest size passed, so even the size 8 case has a slot past its end
    // to watch.
    Collider* buffer[9];
    std::fill(std::begin(buffer), std::end(buffer), sentinel);
    int n = Physics::OverlapSphereNonAlloc({2, 0, 0}, 10, buffer, c.size);
    EXPECT_EQ(n, c.expected);
    // The set drops duplicates, so a size equal to n proves that no collider was reported twice.
    std::set<Collider*> seen(buffer, buffer + n);
    EXPECT_EQ(static_cast<int>(seen.size()), n);
    EXPECT_EQ(seen.count(nullptr) + seen.count(sentinel), 0u);
    for (int i = n; i < 9; ++i) EXPECT_EQ(buffer[i], sentinel);
  }
}

struct ShapeCase {
  const char* what;
  Vec3 centre;
  float radius;
  bool touches;
};

// Exact shape tests, not bounds: near an edge, a corner and a capsule's side and cap.
TEST_F(OverlapTest, ExactShapesNotBoundingBoxes) {
  Box("Box", {0, 0, 0}, {2, 2, 2});
  GameObject* pill = Create("Pill");
  pill->transform()->SetPosition({10, 0, 0});
  auto* capsule = pill->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.5f);
  capsule->SetHeight(3.0f);  // cap centres at y = ±1
  Ball("Ball", {-10, 0, 0}, 1.0f);
  // For the box corner at (1, 1, 1), a centre at 1.8 on each axis is 0.8 * sqrt(3) = 1.39 away,
  // beyond radius 1.3; at 1.5 it is 0.87, within 0.9.
  const ShapeCase cases[] = {
      {"box face, just touching", {1.9f, 0, 0}, 1.0f, true},
      {"box face, just apart", {2.1f, 0, 0}, 1.0f, false},
      {"box corner diagonal, inside the bounds but apart", {1.8f, 1.8f, 1.8f}, 1.3f, false},
      {"box corner diagonal, touching", {1.5f, 1.5f, 1.5f}, 0.9f, true},
      {"capsule side", {10.9f, 0.5f, 0}, 0.45f, true},
      {"capsule side apart", {11.1f, 0.5f, 0}, 0.5f, false},
      {"capsule cap", {10, 2.4f, 0}, 0.95f, true},
      {"capsule beside the cap, in its bounds", {10.45f, 1.45f, 0.45f}, 0.05f, false},
      {"sphere", {-10, 1.5f, 0}, 0.6f, true},
      {"sphere apart", {-10, 1.5f, 1.5f}, 0.7f, false},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Collider* buffer[4];
    // The shapes stand 10 apart, so a query here reaches one of them at most.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(c.centre, c.radius, buffer, 4) == 1, c.touches);
  }
}

TEST_F(OverlapTest, MaskAndTriggers) {
  GameObject* piece = Ball("Piece", {0, 0, 0});
  piece->SetLayer(8);
  Ball("Zone", {1, 0, 0})->GetComponent<SphereCollider>()->SetIsTrigger(true);
  Ball("Rock", {-1, 0, 0});
  Collider* buffer[8];
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2, buffer, 8), 3);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2, buffer, 8, LayerMask::Everything(), QueryTriggers::Ignore), 2);
  // 256 is 1 << 8, the piece's layer; the assert also guards the read of buffer[0].
  ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2, buffer, 8, LayerMask{256}), 1);
  EXPECT_EQ(buffer[0]->name(), "Piece");
}

// Hit people are pulled in by a scan around the player: a body that fell is found where it lies.
TEST_F(OverlapTest, FindsBodiesWhereTheyAreAfterFalling) {
  Ground();
  GameObject* person = Ball("Person", {0, 10, 0}, 0.5f);
  Body(person);
  // Falling 9.5 units takes about 1.4 seconds, so the ball has landed by then.
  RunSeconds(2.0f);
  Collider* buffer[4];
  // The two are the ground and the person: the sphere reaches down to y = -0.1.
  ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 0.5f, 0}, 0.6f, buffer, 4, LayerMask::Everything()), 2);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 10, 0}, 1.0f, buffer, 4), 0);
}

}  // namespace
}  // namespace cr::test
