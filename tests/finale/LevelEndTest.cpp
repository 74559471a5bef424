#include <gtest/gtest.h>

#include "FinaleFixture.h"
#include "core/LevelScript.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "player/GameControl.h"

namespace cr::test {
namespace {

// The level end routine on the shipped level, with the robot's parts to check replaced by one
// point the test moves, and end markers the test places.
class LevelEndTest : public FinaleFixture {
 protected:
  void SetUpEnd(std::initializer_list<float> markerZ) {
    Play();
    LevelScript& level = *Level();
    point_ = Create("Point");
    Robot()->transformsToCheckAtLevelEnd = {point_->transform()};
    level.endTransforms.clear();
    level.currentEndIndex = 0;
    for (float z : markerZ) {
      GameObject* m = Create("Marker", level.transform());
      m->transform()->SetPosition({0, 0, z});
      GameObject* light = Create("Light", m->transform());
      light->SetActive(false);
      level.endTransforms.push_back(m->transform());
    }
  }
  GameObject* Create(const char* name, Transform* parent = nullptr) { return scene_->CreateObject(name, parent); }
  bool Lit(int i) const { return Level()->endTransforms[static_cast<size_t>(i)]->GetChild(0)->gameObject()->activeSelf(); }
  void MoveTo(float z) { point_->transform()->SetPosition({0, 0, z}); }

  GameObject* point_ = nullptr;
};

TEST_F(LevelEndTest, ThreeMarkersPassedInOneFrameLightOnThreeFrames) {
  SetUpEnd({10, 20, 30});
  MoveTo(5);
  Level()->StartLevelEndSequence();
  EXPECT_EQ(Level()->currentEndIndex, 0);
  MoveTo(35);
  Tick(1);
  EXPECT_TRUE(Lit(0));
  EXPECT_FALSE(Lit(1));
  Tick(1);
  EXPECT_TRUE(Lit(1));
  EXPECT_FALSE(Lit(2));
  Tick(1);
  EXPECT_TRUE(Lit(2));
  EXPECT_EQ(Level()->currentEndIndex, 3);
}

TEST_F(LevelEndTest, WinsOnlyOnceTheRobotIsHitAndSlow) {
  struct Case {
    bool isHit;
    float speed;  // the threshold is 5
    bool wins;
  };
  for (const Case& c : {Case{false, 0, false}, Case{true, 8, false}, Case{true, 4.9f, true}}) {
    SCOPED_TRACE(testing::Message() << "hit " << c.isHit << " speed " << c.speed);
    SetUpEnd({1000});  // a marker the robot never reaches
    cr::Robot& r = *Robot();
    r.puppet->SetMode(PuppetMode::Active);
    r.puppet->SetPinWeight(0.0f);
    Physics::SetGravity(Vec3::zero());
    Tick(1);
    r.isHit = c.isHit;
    // Every part drifts at the speed, so the hit body keeps it.
    for (Rigidbody* b : r.puppet->GetBodies()) b->SetVelocity({0, 0, c.speed});
    Level()->StartLevelEndSequence();
    Tick(3);
    EXPECT_EQ(!GameManager::CanPlay, c.wins);
    EXPECT_FALSE(Lit(0));
    Restart();
  }
}

TEST_F(LevelEndTest, TheFurthestPointStartsAtMinusOne) {
  SetUpEnd({});
  cr::Robot& r = *Robot();
  r.transformsToCheckAtLevelEnd.clear();
  EXPECT_FLOAT_EQ(Level()->GetFurthestRobotPos(), -1.0f);
  MoveTo(-4);
  r.transformsToCheckAtLevelEnd = {point_->transform()};
  EXPECT_FLOAT_EQ(Level()->GetFurthestRobotPos(), -1.0f);
  MoveTo(12);
  EXPECT_FLOAT_EQ(Level()->GetFurthestRobotPos(), 12.0f);
}

// Rig 1 and 2 go to the camera; any other id does nothing, not even looking for the camera.
TEST_F(LevelEndTest, OnlyRigsOneAndTwoMoveTheCamera) {
  Play();
  cr::Robot& r = *Robot();
  EXPECT_EQ(Level()->PunchRigPoint(1), r.CamRig1.get());
  EXPECT_EQ(Level()->PunchRigPoint(2), r.CamRig2.get());
  EXPECT_NE(r.CamRig1.get(), r.CamRig2.get());
  scene_->DestroyImmediate(scene_->FindObject("CameraRig"));
  for (int id : {0, 3}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Level()->PunchRigPoint(id), nullptr);
    EXPECT_NO_THROW(Level()->SetCameraToPunch(id));
  }
  EXPECT_THROW(Level()->SetCameraToPunch(1), std::logic_error);
}

}  // namespace
}  // namespace cr::test
