// The shipped game headless: the first level's street is lined with buildings; the player under
// a scripted finger climbs one, wall-jumps off it, pushes it over and lands on the street.

#include <gtest/gtest.h>

#include <cmath>

#include "camera/CamFollow.h"
#include "city/BuildingScript.h"
#include "core/GameSceneFixture.h"
#include "core/ObjectPooler.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/kinds/CameraShake.h"
#include "player/PlayerMovement.h"
#include "player/TouchHelper.h"

namespace cr::test {
namespace {

class ClimbInSceneTest : public GameSceneFixture {
 protected:
  // A finger held at `share` of the screen's width (0 left edge, 1 right edge).
  void Hold(float share) { SetTouch(0, {Screen::width * share, Screen::height * 0.3f}, true); }
};

TEST_F(ClimbInSceneTest, ClimbsABuildingWallJumpsPushesItOverAndLands) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  EXPECT_GT(Level()->GetComponentsInChildren<BuildingScript>().size(), 10u) << "a street lined with buildings";
  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  Tick(2);
  PlayerMovement* p = PlayerMovement::Instance();
  ASSERT_NE(p, nullptr);
  p->SetSize(5.0f, 0.2f);  // grown as by a few hits: big enough to push
  Tick(30);

  // Steer right into the row of buildings.
  Hold(1.0f);
  Ref<BuildingScript> climbed;
  for (int n = 0; n < 600 && p->currentState != moveState::climb; ++n) Tick();
  ASSERT_EQ(p->currentState, moveState::climb) << "at " << p->transform()->position().x << ", "
                                                << p->transform()->position().z;
  climbed = p->currentBuilding;
  ASSERT_TRUE(climbed);
  EXPECT_EQ(p->climbDirection, 1);
  const Quat upright = climbed->body()->rotation();
  const float startY = p->transform()->position().y;
  Tick(20);
  ASSERT_EQ(p->currentState, moveState::climb);
  EXPECT_GT(p->transform()->position().y, startY + 1.0f) << "up the wall";

  // Steer away: the wall jump pushes the building over and shakes the camera.
  Hold(0.2f);
  for (int n = 0; n < 5 && p->currentState == moveState::climb; ++n) Tick();
  ASSERT_EQ(p->currentState, moveState::jump);
  EXPECT_TRUE(climbed->currentlyMoving());
  EXPECT_GT(CameraShake::Instance()->activeShakes(), 0);
  Tick(30);
  EXPECT_GT(Quat::Angle(upright, climbed->body()->rotation()), 1.0f) << "tipping over";

  // Back on the street, running on.
  Hold(0.5f);
  for (int n = 0; n < 600 && p->currentState != moveState::run; ++n) Tick();
  ASSERT_EQ(p->currentState, moveState::run);
  EXPECT_LT(p->transform()->position().y, 6.0f);
  EXPECT_LT(p->transform()->position().x, 12.0f);
  EXPECT_FALSE(p->rb->useGravity());
  EXPECT_TRUE(GameManager::CanPlay);
}

// A player past the buildings' dust limit pushes one over: the shipped dust effect holds its
// particle system where the push sets the burst (first child's first child), scaled by the size.
TEST_F(ClimbInSceneTest, ABigPlayersPushRaisesTheShippedDustScaledToItsSize) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  Tick(2);
  PlayerMovement* p = PlayerMovement::Instance();
  ASSERT_NE(p, nullptr);
  p->SetSize(7.0f, 0.01f);
  Tick(10);
  std::vector<BuildingScript*> buildings = Level()->GetComponentsInChildren<BuildingScript>();
  ASSERT_FALSE(buildings.empty());
  BuildingScript* b = buildings.front();
  ASSERT_GT(p->currentSize, b->_particleSizeLimit);
  ASSERT_NO_THROW(b->PushBuilding(p->transform(), Vec3{0, 5, 5}, p->currentSize));
  const ParticleSystem* ps = nullptr;
  for (const auto& go : ObjectPooler::PoolDictionary.at(ObjectType::BuildingDown).items) {
    Transform* holder = go->transform()->childCount() > 0 ? go->transform()->GetChild(0) : nullptr;
    Transform* emitter = holder && holder->childCount() > 0 ? holder->GetChild(0) : nullptr;
    if (go->activeSelf() && emitter) ps = emitter->gameObject()->GetComponent<ParticleSystem>();
  }
  ASSERT_NE(ps, nullptr) << "the spawned dust";
  EXPECT_EQ(ps->GetBurst(0).count, static_cast<int>(std::trunc(p->currentSize * ps->burstCount())) * 20);
}

// The rig starts before the first level's player exists, so that player finds it at its start
// placement: GameManager starts last and only then makes the level.
TEST_F(ClimbInSceneTest, TheRigHasStartedBeforeTheFirstPlayerSetsItsFollowObject) {
  ASSERT_TRUE(loaded_);
  const Vec3 placed = scene_->FindObject("CameraRig")->transform()->position();  // as loaded
  ASSERT_NE(placed, Vec3::zero());
  Tick(1);
  CamFollow* cam = CamFollow::I();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->startPos, placed);
  EXPECT_EQ(cam->initialPosition, placed) << "a rig not yet started would have been sent to the origin";
  EXPECT_TRUE(cam->playerSet);
  EXPECT_EQ(cam->player.get(), PlayerMovement::Instance());
  EXPECT_EQ(cam->_target.get(), PlayerMovement::Instance()->followerT.get());
  // Taken when the player was made: its follow point 1 above its feet, before it grew.
  const Vec3 feet = PlayerMovement::Instance()->transform()->position();
  EXPECT_EQ(cam->followOffset, feet + Vec3(0, 1, 0) - cam->startPos);
}

}  // namespace
}  // namespace cr::test
