/*
 * Runs the finale's robot in a played level, from its standing pose to its flight into a building,
 * and the laser that brings the player down. A punch goes through AddForceForDuration, which turns
 * the kinematic puppet into a ragdoll; a wall contact then reaches OnCollisionEnter and breaks the
 * building. One test lets physics deliver that contact, another hands over a Collision built by
 * hand so that the speed is known. Play comes before any use of the robot, and tests with several
 * passes call Restart between them.
 */
#include <gtest/gtest.h>

#include "FinaleFixture.h"
#include "city/BuildingScript.h"
#include "city/Destruction.h"
#include "finale/LaserScript.h"
#include "platform/kinds/LaserBeam.h"
#include "platform/kinds/LaserBeamGlow.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace cr::test {
namespace {

class RobotTest : public FinaleFixture {};

TEST_F(RobotTest, StandsKinematicWithItsMaterialAndHeadOffset) {
  Play();
  cr::Robot& r = *Robot();
  ASSERT_TRUE(r.puppet);
  ASSERT_TRUE(r.robotAnimator);
  EXPECT_EQ(r.puppet->mode(), PuppetMode::Kinematic);
  std::vector<Collider*> colliders;
  r.puppet->GetColliders(colliders);
  // Without a minimum count, an empty list would let the material loop below pass unchecked.
  ASSERT_GE(colliders.size(), 10u);
  for (Collider* c : colliders) EXPECT_EQ(c->sharedMaterial(), r.characterMat);
  // Head minus body, in world axes. The check against zero keeps the equality from passing with
  // both sides empty.
  EXPECT_EQ(r.headOffset, r.robotHead->position() - r.robotBody->position());
  EXPECT_NE(r.headOffset, Vec3::zero());
  // At the punch position plus the level's offset.
  EXPECT_EQ(r.transform()->position(), Level()->_punchPosition->position() + Level()->robotOffsetToPunchPos);
}

// The push runs forceDuration real seconds, slow motion or not, and only then is the robot hit;
// a punch of force 0 still makes a ragdoll of it.
TEST_F(RobotTest, ThePunchMakesARagdollPushedForItsDurationInRealTime) {
  struct Case {
    float force;
    float timeScale;
  };
  for (const Case& c : {Case{100.0f, 1.0f}, Case{100.0f, 0.4f}, Case{0.0f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << "force " << c.force << " scale " << c.timeScale);
    Play();
    cr::Robot& r = *Robot();
    Time::timeScale = c.timeScale;
    // The physics step shrinks with the time scale, so a real second keeps its 50 steps: at 0.4 a
    // step is 0.008 s of scaled time.
    Time::fixedDeltaTime = 0.02f * c.timeScale;
    const float z0 = r.hitRb->transform()->position().z;
    r.AddForceForDuration(c.force);
    EXPECT_EQ(r.puppet->mode(), PuppetMode::Active);
    EXPECT_EQ(r.puppet->pinWeight(), 0.0f);
    EXPECT_TRUE(r.puppet->internalCollisions());
    // The two waits bracket the end of the push, 0.1 s before it and 0.05 s after. A push timed in
    // scaled seconds would last 2.5 times as long at scale 0.4 and fail the second check.
    RunSeconds(r.forceDuration - 0.1f);
    EXPECT_FALSE(r.isHit);
    if (c.force > 0.0f) {
      EXPECT_GT(r.hitRb->transform()->position().z, z0 + 1.0f);
    }
    RunSeconds(0.15f);
    EXPECT_TRUE(r.isHit);
    Restart();
  }
}

TEST_F(RobotTest, WallContactsBlowTheBuildingApartWithTheRobotsSpeed) {
  Play();
  cr::Robot& r = *Robot();
  // A building across the robot's path, from the city's own template.
  GameObject* go = Instantiate(LoadTemplate("templates/city/Building"),
                               r.transform()->position() + Vec3{0, 0, 30}, Quat::identity(), Level()->transform());
  auto* building = go->GetComponent<BuildingScript>();
  ASSERT_NE(building, nullptr);
  building->SetBuilding(4, 40, 20, false, 0);
  Tick(2);
  ASSERT_FALSE(building->isDestroyed);
  // Other contacts change nothing.
  Collision street;
  // Only the object is filled in; the street stands for a contact that is not a wall.
  street.gameObject = Level()->transform()->Find("Street")->gameObject();
  r.OnCollisionEnter(street);
  EXPECT_FALSE(building->isDestroyed);
  r.AddForceForDuration(160.0f);
  // The contact comes from the simulation here. The cap of 600 frames turns a miss into a failed
  // check instead of an endless loop.
  for (int i = 0; i < 600 && !building->isDestroyed; ++i) Tick(1);
  EXPECT_TRUE(building->isDestroyed);
}

// The explosion that blows a building apart grows with the robot's speed at the contact.
TEST_F(RobotTest, AFasterRobotThrowsTheFloorsHarder) {
  float pieceSpeed[2] = {0, 0};
  const float robotSpeed[2] = {5.0f, 20.0f};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(robotSpeed[k]);
    Play();
    cr::Robot& r = *Robot();
    GameObject* go = Instantiate(LoadTemplate("templates/city/Building"),
                                 r.transform()->position() + Vec3{0, 0, 30}, Quat::identity(), Level()->transform());
    auto* building = go->GetComponent<BuildingScript>();
    building->SetBuilding(4, 40, 20, false, 0);
    // Without gravity, falling adds nothing to the piece speeds measured below.
    Physics::SetGravity(Vec3::zero());
    r.puppet->SetMode(PuppetMode::Active);
    r.puppet->SetPinWeight(0.0f);
    Tick(2);
    // Every body gets the same speed, set after the ticks and right before the contact, so the
    // handler meets exactly 5 or 20. The ragdoll is switched on by hand above because a real punch
    // would add its own push.
    for (Rigidbody* b : r.puppet->GetBodies()) b->SetVelocity({0, 0, robotSpeed[k]});
    Collision wall;
    wall.gameObject = building->body()->gameObject();
    ASSERT_TRUE(wall.gameObject->CompareTag("Wall"));
    r.OnCollisionEnter(wall);
    ASSERT_TRUE(building->isDestroyed);
    Tick(10);
    int n = 0;
    for (const Ref<Destruction>& f : building->floors)
      for (const Ref<Rigidbody>& piece : f->rigids) {
        pieceSpeed[k] += piece->velocity().magnitude();
        ++n;
      }
    ASSERT_GT(n, 0);
    pieceSpeed[k] /= static_cast<float>(n);
    Restart();
  }
  EXPECT_GT(pieceSpeed[0], 0.0f);
  // Four times the robot speed must more than double the mean piece speed; a fixed explosion would
  // leave the two about equal.
  EXPECT_GT(pieceSpeed[1], pieceSpeed[0] * 2.0f);
}

TEST_F(RobotTest, TheLaserCrashesThePlayerAndANewBeamReplacesTheOld) {
  Play();
  auto& laser = *Robot()->GetComponent<LaserScript>();
  laser.StartLaser();
  EXPECT_TRUE(Player()->isDead);
  EXPECT_TRUE(laser.firing);
  // A Ref tests false once its object is destroyed, which is how the old beams are seen to go.
  Ref<GameObject> first = laser.laserInstance;
  ASSERT_TRUE(first);
  ASSERT_TRUE(laser.laser1);
  ASSERT_TRUE(laser.laser2);
  EXPECT_EQ(first->transform()->parent(), laser.FirePoint.get());
  EXPECT_EQ(laser.laser1->mask, Player()->groundMask);
  Tick(1);
  // The beam ends on the street under the robot.
  EXPECT_TRUE(laser.laser1->hitSurface());
  EXPECT_NEAR(laser.laser1->end().y, 0.0f, 0.05f);
  EXPECT_TRUE(laser.laser2->hitSurface());
  // Started again without a stop: the first beam must be gone a frame later, and laser1 and laser2
  // are then read from the new one.
  laser.StartLaser();
  Tick(1);
  EXPECT_FALSE(first);
  ASSERT_TRUE(laser.laserInstance);
  Ref<GameObject> second = laser.laserInstance;
  laser.StopLaser();
  EXPECT_FALSE(laser.firing);
  EXPECT_TRUE(laser.laser1->shuttingDown());
  EXPECT_TRUE(laser.laser2->shuttingDown());
  // A stopped beam shuts down before it goes: still there at 0.9 s, destroyed by 1.1 s.
  RunSeconds(0.9f);
  EXPECT_TRUE(second);
  RunSeconds(0.2f);
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace cr::test
