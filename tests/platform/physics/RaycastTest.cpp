#include <cmath>
#include <limits>

#include "PhysicsFixture.h"
#include "platform/base/Log.h"

namespace cr::test {
namespace {

class RaycastTest : public PhysicsFixture {};

struct FaceCase {
  const char* face;
  Vec3 origin, dir;
  Vec3 normal;
  float distance;
};

// A 2 × 2 × 2 box at the origin; every face from outside, one of them along a slanted ray.
TEST_F(RaycastTest, NormalsAndDistancesOnEveryFace) {
  Box("Cube", {0, 0, 0}, {2, 2, 2});
  const FaceCase cases[] = {
      {"+x", {5, 0.3f, 0.2f}, {-1, 0, 0}, {1, 0, 0}, 4},    {"-x", {-5, 0.3f, 0.2f}, {1, 0, 0}, {-1, 0, 0}, 4},
      {"+y", {0.2f, 6, 0.3f}, {0, -1, 0}, {0, 1, 0}, 5},    {"-y", {0.2f, -6, 0.3f}, {0, 1, 0}, {0, -1, 0}, 5},
      {"+z", {0.2f, 0.3f, 3}, {0, 0, -1}, {0, 0, 1}, 2},    {"-z", {0.2f, 0.3f, -3}, {0, 0, 1}, {0, 0, -1}, 2},
      {"+x slanted", {4, 3, 0}, {-3, -3, 0}, {1, 0, 0}, 3 * std::sqrt(2.0f)},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.face);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.dir, 100, hit));
    EXPECT_EQ(hit.collider->name(), "Cube");
    EXPECT_NEAR(Vec3::Dot(hit.normal, c.normal), 1.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    Vec3 expected = c.origin + c.dir.normalized() * c.distance;
    EXPECT_NEAR(Vec3::Distance(hit.point, expected), 0.0f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.transform->gameObject()->name(), "Cube");
  }
}

// Normals are world normals of the turned, scaled shape: a wall tilted 30° about z, with its size
// coming from the parent's scale.
TEST_F(RaycastTest, NormalsFollowRotationAndScale) {
  GameObject* holder = Create("Holder");
  holder->transform()->SetLocalScale({2, 4, 2});
  holder->transform()->SetRotation(Quat::Euler(0, 0, 30));
  Box("Wall", {0, 0, 0}, {1, 1, 1}, holder->transform());
  RaycastHit hit;
  Vec3 up = Quat::Euler(0, 0, 30) * Vec3::up();
  ASSERT_TRUE(Physics::Raycast(up * 10.0f, -up, 100, hit));
  EXPECT_NEAR(Vec3::Dot(hit.normal, up), 1.0f, 1e-4f);
  EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);  // half of 4 units tall
}

TEST_F(RaycastTest, MaskSkipsLayersAndDefaultSkipsIgnoreRaycast) {
  GameObject* near = Box("Near", {0, 0, 2});
  near->SetLayer(8);
  Box("Far", {0, 0, 6});
  GameObject* hidden = Box("Hidden", {0, 0, 1});
  hidden->SetLayer(LayerMask::NameToLayer("Ignore Raycast"));

  struct MaskCase {
    const char* what;
    LayerMask mask;
    const char* expected;
  };
  const MaskCase cases[] = {
      {"default layers", Physics::DefaultRaycastLayers(), "Near"},
      {"all but layer 8", LayerMask{Physics::DefaultRaycastLayers().value & ~(1u << 8)}, "Far"},
      {"only layer 8", LayerMask{1u << 8}, "Near"},
      {"everything", LayerMask::Everything(), "Hidden"},
      {"nothing", LayerMask{0}, nullptr},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    bool found = Physics::Raycast({0, 0, -5}, {0, 0, 1}, 100, hit, c.mask);
    if (!c.expected) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.collider->name(), c.expected);
  }
}

TEST_F(RaycastTest, TriggersOnlyWhenAskedAndNeverFromInside) {
  Box("Zone", {0, 0, 0}, {2, 2, 2})->GetComponent<BoxCollider>()->SetIsTrigger(true);
  Box("Wall", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider->name(), "Wall");
  ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 100, hit, Physics::DefaultRaycastLayers(), QueryTriggers::Collide));
  EXPECT_EQ(hit.collider->name(), "Zone");
  // From inside the zone the zone is not hit, the wall beyond is.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit, Physics::DefaultRaycastLayers(), QueryTriggers::Collide));
  EXPECT_EQ(hit.collider->name(), "Wall");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

// A player's feet stand on the street: rays from on or just above a large slab must find it at
// the exact distance (an approximate cast fell centimetres short and missed it from 5 cm above);
// from well inside it, the slab is still not hit.
TEST_F(RaycastTest, LargeSlabFromItsSurfaceAndJustAboveAtTheExactDistance) {
  Box("Street", {0, -0.5f, 0}, {400, 1, 400});
  for (float above : {0.0f, 0.001f, 0.01f, 0.05f, 0.1f, 0.5f, 1.0f}) {
    SCOPED_TRACE(above);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.3f, above, 0.2f}, {0, -1, 0}, 2.0f, hit));
    EXPECT_NEAR(hit.distance, above, 1.5e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  }
  EXPECT_FALSE(Physics::Raycast({0.3f, -0.3f, 0.2f}, {0, -1, 0}, 2.0f)) << "from inside";
  EXPECT_FALSE(Physics::Raycast({0.3f, -0.3f, 0.2f}, {0, 1, 0}, 2.0f)) << "from inside, upwards";
}

TEST_F(RaycastTest, LengthLimitsAndDegenerateRays) {
  Box("Wall", {0, 0, 10});
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 9.4f));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 9.6f));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));  // unlimited
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 100));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 0));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, -5));
}

// Buildings sink and tilt by moving their transforms: the next step puts the collider there.
TEST_F(RaycastTest, StaticColliderFollowsItsTransformAfterTheNextStep) {
  GameObject* building = Create("Building");
  GameObject* body = Box("Body", {0, 0, 0}, {2, 2, 2}, building->transform());
  TickStep();
  building->transform()->SetPosition({10, 0, 0});
  TickStep();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.collider->gameObject(), body);
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100));
  // Sunk by 0.5: the top face is lower.
  building->transform()->SetPosition({10, -0.5f, 0});
  TickStep();
  ASSERT_TRUE(Physics::Raycast({10, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  // Grown to twice the size through the parent's scale.
  building->transform()->SetLocalScale({2, 2, 2});
  TickStep();
  ASSERT_TRUE(Physics::Raycast({10, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
}

// A body made of several colliders: the hit names the collider, its body and the body's transform.
TEST_F(RaycastTest, HitOnACompoundBodyNamesThePart) {
  GameObject* robot = Create("Robot");
  Rigidbody* rb = Body(robot, 10, true);
  Box("Torso", {0, 0, 0}, {1, 2, 1}, robot->transform());
  Box("Arm", {3, 0, 0}, {1, 1, 1}, robot->transform());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.collider->name(), "Arm");
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.transform, robot->transform());
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.collider->name(), "Torso");
}

// Bullet leaves a body's bounds where the step began; they are refreshed before a query, so a ray
// meets a fast body where it is now.
TEST_F(RaycastTest, FastBodyIsHitWhereItIsNow) {
  GameObject* crate = Box("Crate", {0, 50, 0});
  Rigidbody* rb = Body(crate);
  rb->SetUseGravity(false);
  Step();
  rb->SetVelocity({0, -100, 0});  // two units a step
  Step();
  float bottom = crate->transform()->position().y - 0.45f;
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({5, bottom, 0}, {-1, 0, 0}, 100, hit));
  EXPECT_EQ(hit.collider->name(), "Crate");
  Collider* buffer[2];
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, bottom - 0.1f, 0}, 0.2f, buffer, 2), 1);
}

// A ray built from broken numbers hits nothing and says which number, once per world.
struct BadRayCase {
  const char* name;
  Vec3 origin;
  Vec3 direction;
  float maxDistance;
  const char* said;
};
void PrintTo(const BadRayCase& c, std::ostream* os) { *os << c.name; }


class BadRayTest : public RaycastTest, public ::testing::WithParamInterface<BadRayCase> {};

TEST_P(BadRayTest, HitsNothingAndSaysWhatIsWrongOnce) {
  const BadRayCase& tc = GetParam();
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  LogCapture logs;
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(tc.origin, tc.direction, tc.maxDistance, hit));
  EXPECT_FALSE(Physics::Raycast(tc.origin, tc.direction, tc.maxDistance, hit));
  EXPECT_EQ(logs.Count(std::string("Physics.Raycast: ") + tc.said + " is not finite"), 1u);
  EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 100.0f, hit));  // good rays still work
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRayTest,
    ::testing::Values(BadRayCase{"NaNDirection", {0, 5, 0}, {kNaN, -1, 0}, 100.0f, "direction"},
                      BadRayCase{"InfiniteDirection", {0, 5, 0}, {kInf, -1, 0}, 100.0f, "direction"},
                      BadRayCase{"NaNOrigin", {0, kNaN, 0}, {0, -1, 0}, 100.0f, "origin"},
                      BadRayCase{"NaNLength", {0, 5, 0}, {0, -1, 0}, kNaN, "maxDistance"}),
    [](const ::testing::TestParamInfo<BadRayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr::test
