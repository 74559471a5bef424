#include <cmath>

#include "PhysicsFixture.h"
#include "platform/base/Log.h"

namespace cr::test {
namespace {

using Events = std::vector<std::string>;

class CollisionTest : public PhysicsFixture {};

// Floors break on the robot's impact speed: the speed reported is the one before the contact, not
// the rest that the solver leaves.
TEST_F(CollisionTest, EnterCarriesTheImpactSpeed) {
  for (float h : {1.0f, 2.0f, 4.5f}) {
    SCOPED_TRACE(h);
    GameObject* ground = Ground();
    ContactLog* groundLog = Log(ground);
    GameObject* crate = Box("Crate", {0, h + 0.5f, 0});
    Body(crate);
    ContactLog* log = Log(crate);
    RunSeconds(2.0f);
    ASSERT_EQ(log->events, Events{"Hit:Ground"});
    ASSERT_EQ(groundLog->events, Events{"Hit:Crate"});
    const Collision& c = log->hits[0];
    float expected = std::sqrt(2.0f * 9.81f * h);
    EXPECT_NEAR(c.relativeVelocity.y, expected, 9.81f * Time::fixedDeltaTime + 0.02f);  // one step's gravity
    EXPECT_NEAR(Vec3(c.relativeVelocity.x, 0, c.relativeVelocity.z).magnitude(), 0.0f, 1e-3f);
    EXPECT_EQ(groundLog->hits[0].relativeVelocity, -c.relativeVelocity);
    EXPECT_EQ(c.gameObject, ground);
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.transform, ground->transform());
    ASSERT_GE(c.contactCount, 1);
    for (int i = 0; i < c.contactCount; ++i) {
      EXPECT_NEAR(c.GetContact(i).normal.y, 1.0f, 1e-3f);  // from the ground towards the crate
      EXPECT_NEAR(groundLog->hits[0].GetContact(i).normal.y, -1.0f, 1e-3f);
      EXPECT_NEAR(c.GetContact(i).point.y, 0.0f, 0.12f);  // within one step's travel
      EXPECT_NEAR(std::fabs(c.GetContact(i).point.x), 0.5f, 0.05f);  // at the crate's corners
    }
    scene().DestroyImmediate(ground);
    scene().DestroyImmediate(crate);
  }
}

TEST_F(CollisionTest, KinematicPushReportsItsSpeedAndStaticPairsStaySilent) {
  GameObject* ball = Ball("Ball", {2, 0, 0}, 0.5f);
  Body(ball)->SetUseGravity(false);
  ContactLog* ballLog = Log(ball);
  GameObject* wall = Box("Wall", {-3, 0, 5});
  ContactLog* wallLog = Log(wall);
  GameObject* paddle = Box("Paddle", {0, 0, 0});
  Body(paddle, 1, true);
  ContactLog* paddleLog = Log(paddle);
  // 0.1 per step = 5 units a second, through the ball and on through the wall.
  for (int i = 0; i < 40; ++i) {
    paddle->transform()->SetPosition({0.1f * static_cast<float>(i), 0, 0});
    Step();
  }
  ASSERT_EQ(ballLog->events, Events{"Hit:Paddle"});
  EXPECT_NEAR(ballLog->hits[0].relativeVelocity.x, 5.0f, 1e-3f);
  EXPECT_EQ(paddleLog->events, Events{"Hit:Ball"});
  // Moved along x past the wall's line: a kinematic and a static never report.
  for (int i = 0; i < 20; ++i) {
    paddle->transform()->SetPosition({-3, 0, 0.5f * static_cast<float>(i)});
    Step();
  }
  EXPECT_EQ(wallLog->events, Events{});
}

TEST_F(CollisionTest, RestingContactIsOneEnterAndPartsReportToTheBody) {
  Ground();
  GameObject* truck = Create("Truck");
  truck->transform()->SetPosition({0, 2, 0});
  Body(truck, 100);
  ContactLog* truckLog = Log(truck);
  GameObject* wheel = Ball("Wheel", {0, 1.5f, 0}, 0.5f);
  wheel->transform()->SetParent(truck->transform());
  ContactLog* wheelLog = Log(wheel);
  RunSeconds(3.0f);
  EXPECT_EQ(truckLog->events, Events{"Hit:Ground"});
  EXPECT_EQ(wheelLog->events, Events{"Hit:Ground"});
  // It rests on its wheel, whose centre is half a unit below the body's origin.
  EXPECT_NEAR(truck->transform()->position().y, 1.0f, 0.02f);
}

// The player grows with every step while it runs along a wall: its shape is re-made each time, and
// that is still the same contact, not a new hit on every step.
// A floor that grows under a resting crate: still the one contact.
TEST_F(CollisionTest, RescalingAStaticUnderARestingBodyIsNoNewContact) {
  GameObject* ground = Ground();
  GameObject* crate = Box("Crate", {0, 0.5f, 0});
  Body(crate);
  ContactLog* log = Log(crate);
  RunSeconds(0.5f);
  ASSERT_EQ(log->events, Events{"Hit:Ground"});
  for (int i = 1; i <= 5; ++i) {
    ground->transform()->SetLocalScale({1.0f + 0.01f * static_cast<float>(i), 1, 1});
    TickStep();
  }
  EXPECT_EQ(log->events, Events{"Hit:Ground"});
}

// Bad scale data on a floor: said once, and the floor keeps its shape and still holds a crate.
TEST_F(CollisionTest, NonFiniteScaleOnAStaticKeepsItsShape) {
  LogCapture logs;
  GameObject* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  TickStep();
  floor->transform()->SetLocalScale({std::nanf(""), 1, 1});
  GameObject* crate = Box("Crate", {0, 1.0f, 0});
  Body(crate);
  RunSeconds(1.0f);
  EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({4, 5, 0}, {0, -1, 0}, hit, 100.0f));
  EXPECT_EQ(hit.collider->gameObject(), floor);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
  EXPECT_EQ(logs.Count("\"Floor\": its scale is not finite"), 1u);
}

TEST_F(CollisionTest, ReshapingATouchingBodyIsNoNewContact) {
  Ground();
  GameObject* player = Box("Player", {0, 0.5f, 0});
  Rigidbody* rb = Body(player);
  ContactLog* log = Log(player);
  RunSeconds(0.5f);
  ASSERT_EQ(log->events, Events{"Hit:Ground"});
  for (int i = 0; i < 30; ++i) {
    Vec3 s = player->transform()->localScale() * 1.01f;
    player->transform()->SetLocalScale(s);
    Step();
  }
  rb->SetMass(5);
  rb->SetUseGravity(false);
  rb->SetUseGravity(true);
  Steps(5);
  EXPECT_EQ(log->events, Events{"Hit:Ground"});
  EXPECT_GT(player->transform()->position().y, 0.6f);  // it did grow
  // Kinematic for a step: a kinematic body never touches a static one, so that contact ended.
  rb->SetIsKinematic(true);
  Step();
  rb->SetIsKinematic(false);
  Steps(5);
  EXPECT_EQ(log->events, (Events{"Hit:Ground", "Hit:Ground"}));
}

}  // namespace
}  // namespace cr::test
