// Bodies made of several colliders, or of one away from the object's origin: each collider keeps
// its own layer, and the body turns about the centre of its colliders.

#include "PhysicsFixture.h"

namespace cr::test {
namespace {

class CompoundBodyTest : public PhysicsFixture {
 protected:
  CompoundBodyTest() : PhysicsFixture(WithPulledLayer()) {}
  static Project WithPulledLayer() {
    Project p = MakeProject();
    p.SetLayersCollide(7, 0, false);
    return p;
  }
};

// A person whose collider sits on a child: moving the child to the pulled layer takes that collider
// off the scanned layer at once, for rays and overlaps, before any step.
TEST_F(CompoundBodyTest, LayerChangesReachQueriesAtOnce) {
  for (bool onChild : {false, true}) {
    SCOPED_TRACE(onChild ? "collider on a child" : "collider on the body's object");
    GameObject* person = Create("Person");
    person->transform()->SetPosition({0, 50, 0});
    GameObject* shape = onChild ? Create("Shape", person->transform()) : person;
    shape->AddComponent<BoxCollider>();
    Rigidbody* rb = Body(person);
    rb->SetUseGravity(false);
    Step();
    const LayerMask scanned{1u << 0}, pulled{1u << 7};
    Collider* found[4];
    ASSERT_TRUE(Physics::Raycast({0, 60, 0}, {0, -1, 0}, 20, scanned));
    shape->SetLayer(7);
    EXPECT_FALSE(Physics::Raycast({0, 60, 0}, {0, -1, 0}, 20, scanned));
    EXPECT_TRUE(Physics::Raycast({0, 60, 0}, {0, -1, 0}, 20, pulled));
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 50, 0}, 1, found, 4, scanned), 0);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 50, 0}, 1, found, 4, pulled), 1);
    shape->SetLayer(0);  // and back, in the same frame
    EXPECT_TRUE(Physics::Raycast({0, 60, 0}, {0, -1, 0}, 20, scanned));
    scene().DestroyImmediate(person);
  }
}

// A body's colliders meet the world by their own layers: a child on a layer that passes through the
// ground does not hold the body up, while the body's own collider does.
TEST_F(CompoundBodyTest, EachColliderCollidesByItsOwnLayer) {
  Ground();
  // Only a child collider, on the layer that does not meet the ground: the body falls through.
  GameObject* ghost = Create("Ghost");
  ghost->transform()->SetPosition({-5, 1, 0});
  GameObject* ghostShape = Box("GhostShape", {-5, 1, 0}, {1, 1, 1}, ghost->transform());
  ghostShape->SetLayer(7);
  Body(ghost);
  // An own collider on the default layer and a lower child that passes through the ground: the
  // body rests on its own collider.
  GameObject* car = Box("Car", {5, 2, 0});
  GameObject* low = Box("Low", {5, 1, 0}, {1, 1, 1}, car->transform());
  low->SetLayer(7);
  Body(car);
  Steps(100);
  EXPECT_LT(ghost->transform()->position().y, -3.0f);
  EXPECT_NEAR(car->transform()->position().y, 0.5f, 0.05f);
}

// A car whose collider sits above its origin spins about the collider's centre, not about a point
// below it.
TEST_F(CompoundBodyTest, OffsetColliderSpinsAboutItsCentre) {
  for (bool onChild : {false, true}) {
    SCOPED_TRACE(onChild ? "collider on a child" : "collider with a centre offset");
    GameObject* car = Create("Car");
    car->transform()->SetPosition({0, 20, 0});
    Transform* shape;
    if (onChild) {
      shape = Box("Shape", {0, 21, 0}, {2, 1, 4}, car->transform())->transform();
    } else {
      auto* box = car->AddComponent<BoxCollider>();
      box->SetSize({2, 1, 4});
      box->SetCenter({0, 1, 0});
      shape = car->transform();
    }
    Rigidbody* rb = Body(car, 1000);
    rb->SetUseGravity(false);
    rb->SetAngularVelocity({0, 0, 3});
    Steps(25);
    Vec3 centre = onChild ? shape->position() : shape->TransformPoint({0, 1, 0});
    EXPECT_NEAR(Vec3::Distance(centre, {0, 21, 0}), 0.0f, 0.01f);
    EXPECT_GT(Vec3::Distance(car->transform()->position(), {0, 20, 0}), 0.5f);  // the origin swings round
    EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 0.01f);
    scene().DestroyImmediate(car);
  }
}

// A kinematic body whose centre of mass moves while the body stays where it is (made with its box
// off its object, its box's centre moved, a second box added on a child) has no speed: Bullet takes
// a kinematic body's speed from its last pose, which must move with the centre.
TEST_F(CompoundBodyTest, AKinematicBodyWhoseCentreShiftsHasNoSpeed) {
  enum class Change { MadeOffCentre, CentreMoved, ChildAdded };
  const struct {
    const char* name;
    Change change;
  } cases[] = {{"made with its box off its object", Change::MadeOffCentre},
               {"its box's centre moved", Change::CentreMoved},
               {"a second box on a child", Change::ChildAdded}};
  float z = 0.0f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject* platform = Box("Platform", {0, 5, z}, {6, 1, 6});
    z += 20.0f;
    if (k.change == Change::MadeOffCentre) platform->GetComponent<BoxCollider>()->SetCenter({1, 0, 0});
    Rigidbody* body = Body(platform, 1, true);
    if (k.change == Change::CentreMoved) {
      Steps(2);
      platform->GetComponent<BoxCollider>()->SetCenter({1, 0, 0});
    } else if (k.change == Change::ChildAdded) {
      Steps(2);
      Box("Side", platform->transform()->position() + Vec3{0, 0, 8}, {1, 1, 1}, platform->transform());
    }
    Step();
    EXPECT_EQ(body->velocity(), Vec3::zero());
    EXPECT_EQ(body->angularVelocity(), Vec3::zero());
  }
}

// A kinematic floor of two boxes in a tree waiting to be destroyed loses one of them: the other
// still stops rays and what falls on it, for the rest of the frame and after the floor is moved out
// of the tree and kept.
TEST_F(CompoundBodyTest, AFloorWaitingToBeDestroyedKeepsTheBoxItStillHas) {
  GameObject* root = Create("Level");
  GameObject* floor = Box("Floor", {0, 0, 0}, {4, 1, 4}, root->transform());
  GameObject* side = Box("Side", {10, 0, 0}, {4, 1, 4}, floor->transform());
  Body(floor, 1, true);
  Steps(2);
  scene().Destroy(root);
  side->GetComponent<BoxCollider>()->SetEnabled(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.collider, floor->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, 10, hit));
  floor->transform()->SetParent(nullptr);
  scene().RunEndOfFrame();
  GameObject* ball = Ball("Ball", {0, 2, 0}, 0.4f);
  Body(ball);
  Steps(60);
  EXPECT_NEAR(ball->transform()->position().y, 0.9f, 0.05f);
}

}  // namespace
}  // namespace cr::test
