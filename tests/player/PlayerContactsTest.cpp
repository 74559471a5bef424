// The player's contacts (hitting objects, blowing buildings apart) and the walk to the punch
// position with what happens on arrival.

#include <gtest/gtest.h>

#include "../destructibles/HittablesFixture.h"
#include "city/BuildingScript.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "destructibles/OptimizerScript.h"
#include "finale/Robot.h"
#include "platform/data/Template.h"
#include "platform/physics/SphereCollider.h"
#include "player/HumanController.h"

namespace cr::test {
namespace {

using DT = DestructableType;

// Contacts arise in two ways here: most tests place an object on the player and let a physics step
// report the overlap, while the building test calls the contact handler itself.
class PlayerContactsTest : public HittablesFixture {
 protected:
  PlayerContactsTest() {
    player_ = SpawnPlayer({0, 0, 0});
    // Start runs in this first frame, so the size is set only after it. The second step then
    // begins each test with a started player of size 5.
    Step();
    player_->SetSize(5.0f, 0.0f);
    Step();
  }
  PlayerMovement* player_ = nullptr;
};

TEST_F(PlayerContactsTest, OneHittableGivesOneGrowthAndWritesTheDebugText) {
  // Right on the player: its solid collider and its pull trigger both overlap the car.
  ASSERT_NE(player_->transform()->Find("PullSender"), nullptr);
  Destructable* car = MakeHittable(DT::Car, player_->transform()->position() + Vec3{0, 1, 0});
  Step();
  EXPECT_TRUE(car->isHit);
  EXPECT_FLOAT_EQ(player_->targetSize, 6.5f);  // 5 + 1.5, once
  // The text holds the gain, then the size window of the hittable. The /n is a literal slash and
  // letter, not a line break.
  EXPECT_EQ(label_->text, "1.5  /n  (4.0, 12.0)");
  // Further frames must not add a second 1.5, whether from the other collider or from a repeated
  // contact.
  Step(5);
  EXPECT_FLOAT_EQ(player_->targetSize, 6.5f);
}

// Size 3 lies below the car's window of 4 to 12, so the contact kills the player and the text
// shows -1 as the gain. The target size stays 3, yet the person must still end up in the puller's
// list.
TEST_F(PlayerContactsTest, TooSmallForACarCrashesWithoutGrowingAndStillScans) {
  player_->SetSize(3.0f, 0.0f);
  Step();
  // A knocked-down person within the pull radius.
  GameObject* person = Create("Person");
  person->SetLayer(LayerMask::NameToLayer("Pullable"));
  person->transform()->SetPosition({0, 0, 8});
  person->AddComponent<Rigidbody>()->SetUseGravity(false);
  person->AddComponent<SphereCollider>()->SetIsTrigger(true);
  person->AddComponent<Animator>();
  person->AddComponent<HumanController>()->anim = person->GetComponent<Animator>();
  person->GetComponent<HumanController>()->rb = person->GetComponent<Rigidbody>();

  MakeHittable(DT::Car, player_->transform()->position() + Vec3{0, 1, 0});
  Step();
  EXPECT_TRUE(player_->isDead);
  EXPECT_FLOAT_EQ(player_->targetSize, 3.0f);
  EXPECT_EQ(label_->text, "-1  /n  (4.0, 12.0)");
  // Asserted rather than expected, because the next line indexes the list.
  ASSERT_EQ(player_->objectPuller->pulledTransforms.size(), 1u);
  EXPECT_EQ(player_->objectPuller->pulledTransforms[0].get(), person->transform());
}

// Size 7 is past the upper bound of 6, so the gain is 0 although the box offers 1. The box still
// counts as hit and the text is still written.
TEST_F(PlayerContactsTest, GainOfZeroRestartsTheSizeChangeWithLengthZero) {
  Destructable* box = MakeHittable(DT::AirConditioner, player_->transform()->position() + Vec3{0, 1, 0});
  box->sizeAddition = 1.0f;
  player_->SetSize(7.0f, 0.0f);  // above the box window 1..6
  Step();
  EXPECT_TRUE(box->isHit);
  EXPECT_FLOAT_EQ(player_->targetSize, 7.0f);
  EXPECT_EQ(label_->text, "0  /n  (1.0, 6.0)");
}

TEST_F(PlayerContactsTest, WallContactBlowsTheBuildingApartOnlyWhenDestructive) {
  GameObject* b = Instantiate(LoadTemplate("templates/city/Building"), {0, 0, 40}, Quat::identity());
  auto* building = b->GetComponent<BuildingScript>();
  building->SetBuilding(3, 20, 20, false, 0.0f);
  Step();
  // The building stands 40 units ahead, out of contact, so the collision is built by hand around
  // one of its walls. Calling the handler directly also lets the same wall be hit three times
  // without a step between.
  Collision hit;
  hit.gameObject = b->transform()->GetChild(0)->gameObject();
  ASSERT_EQ(hit.gameObject->tag(), "Wall");

  player_->OnCollisionEnter(hit);
  EXPECT_FALSE(building->isDestroyed);
  EXPECT_FLOAT_EQ(player_->targetSize, 5.0f);

  player_->canDestruct = true;
  player_->OnCollisionEnter(hit);
  EXPECT_TRUE(building->isDestroyed);
  EXPECT_FLOAT_EQ(player_->targetSize, 6.0f);  // 3 floors / 3

  player_->OnCollisionEnter(hit);  // already destroyed: no gain
  EXPECT_FLOAT_EQ(player_->targetSize, 6.0f);
}

TEST_F(PlayerContactsTest, HittableThatRemovesItselfOnTheHitStillGivesItsGrowthAndText) {
  Destructable* prop = MakeHittable(DT::Passive, player_->transform()->position() + Vec3{0, 1, 0}, true, 0.5f);
  prop->PhysicsEffect.AddUnownedListener([prop](Vec3, float) { prop->DestroyObject(); });
  // Taken before the step because prop dangles once the object is destroyed. The Ref reads as null
  // then and can still be checked.
  Ref<GameObject> go = prop->gameObject();
  Step();
  EXPECT_FALSE(go.get());
  EXPECT_FLOAT_EQ(player_->targetSize, 5.5f);
  EXPECT_EQ(label_->text, "0.5  /n  (1.0, 10.0)");
}

// Adds a level with its punch position, a size threshold of 10, the robot and one optimizer zone,
// all reached through the current level or the scene.
class PunchApproachTest : public PlayerContactsTest {
 protected:
  PunchApproachTest() {
    GameObject* levelGo = Create("Level");
    levelGo->SetActive(false);  // only its fields are used
    level_ = levelGo->AddComponent<LevelScript>();
    GameObject* punch = Create("PunchPosition");
    punch->transform()->SetPosition({0, 3, 100});
    level_->_punchPosition = punch->transform();
    level_->tresholdPlayerSize = 10.0f;
    // The shipped robot, with the rig points and body the punch camera glides to, well past the point.
    GameObject* robot = Instantiate(LoadTemplate("templates/finale/Robot"), {0, 0, 130}, Quat::identity());
    level_->enemyRobot = robot->GetComponent<Robot>();
    LevelManager::_currentLevel = level_;
    GameObject* zone = Create("Optimizer");
    optimizer_ = zone->AddComponent<OptimizerScript>();
    zoneCollider_ = zone->AddComponent<BoxCollider>();
    zoneCollider_->SetIsTrigger(true);
    optimizer_->_optimizationColliders = {zoneCollider_};
  }
  LevelScript* level_ = nullptr;
  OptimizerScript* optimizer_ = nullptr;
  BoxCollider* zoneCollider_ = nullptr;
};

TEST_F(PunchApproachTest, GoToPunchPositionStopsAndAimsStraightAtThePoint) {
  player_->currentForwardSpeed = 9.0f;
  player_->currentHorizontalSpeed = 3.0f;
  // Same x and height as the punch position, 30 units short of it, so the expected direction is
  // exactly +z.
  player_->transform()->SetPosition({0, 3, 70});
  player_->GoToPunchPosition();
  EXPECT_EQ(player_->currentState, moveState::goToPunch);
  EXPECT_FLOAT_EQ(player_->currentForwardSpeed, 0.0f);
  EXPECT_FLOAT_EQ(player_->currentHorizontalSpeed, 0.0f);
  EXPECT_NEAR(Vec3::Distance(player_->forwardVector, {0, 0, 1}), 0.0f, 1e-5f);
}

// The player's height is taken as 0 and the distance must be strictly below 5. At (0, 50, 96) the
// offset is 3 up and 4 ahead, exactly 5, so not arrived. At (0, 3, 95.5) it is 3 and 4.5, about
// 5.41; counting the player's height would give 4.5 and a wrong arrival.
TEST_F(PunchApproachTest, ArrivalIsWithinFiveUnitsWithThePlayersHeightLeftOut) {
  struct Case {
    Vec3 at;
    bool arrived;
  };
  // The punch position is at (0, 3, 100): its height counts, the player's does not.
  for (const Case& c : {Case{{0, 50, 96}, false},   // exactly 5 (3-4-5)
                        Case{{0, 0, 96.1f}, true},  // just inside
                        Case{{0, 40, 97}, true},
                        Case{{0, 3, 95.5f}, false}}) {
    SCOPED_TRACE(c.at.z);
    player_->transform()->SetPosition(c.at);
    EXPECT_EQ(player_->PunchPosCheck(), c.arrived);
  }
}

// Reaching the threshold exactly is enough, while 9.9 kills the player and leaves the state at
// goToPunch. Both living cases stop the player and switch the zone collider off. A player already
// dead is left untouched, even at size 12.
TEST_F(PunchApproachTest, ThresholdSizeIsEnoughToPunch) {
  struct Case {
    float size;
    bool wasDead;
    moveState state;
    bool dead;
    bool zoneOn;
  };
  for (const Case& c : {Case{10.0f, false, moveState::punchReady, false, false},
                        Case{9.9f, false, moveState::goToPunch, true, false},
                        Case{12.0f, true, moveState::goToPunch, true, true}}) {
    SCOPED_TRACE(c.size);
    player_->SetSize(c.size, 0.0f);
    // Player and zone are shared by the cases, so everything the call may change is set again
    // first.
    player_->isDead = c.wasDead;
    player_->currentState = moveState::goToPunch;
    player_->currentForwardSpeed = 4.0f;
    zoneCollider_->SetEnabled(true);
    player_->SetPunchReady();
    EXPECT_EQ(player_->currentState, c.state);
    EXPECT_EQ(player_->isDead, c.dead);
    EXPECT_EQ(zoneCollider_->enabled(), c.zoneOn);
    EXPECT_FLOAT_EQ(player_->currentForwardSpeed, c.wasDead ? 4.0f : 0.0f);
  }
}

}  // namespace
}  // namespace cr::test
