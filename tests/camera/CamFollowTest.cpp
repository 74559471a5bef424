// The follow camera: idle until a player is set, the size multiplier and its smoothing, the
// per-axis follow, the swing-up over a very large player, and the glide to another rig point.

#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"
#include "camera/CamFollow.h"
#include "player/PlayerMovement.h"

namespace cr {
namespace {

constexpr float kEps = 1e-3f;

void ExpectNear(Vec3 a, Vec3 b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class CamFollowTest : public test::SceneFixture {
 protected:
  CamFollowTest() {
    GameObject* rig = Create("CameraRig");
    rig->transform()->SetPosition({0, 10, -12});
    cam_ = rig->AddComponent<CamFollow>();
    cam_->_camAnchor = Create("Anchor", rig->transform())->transform();
    cam_->followRatio = {1, 1, 1};
    cam_->maxReactedPlayerSize = 30.0f;
    // A stand-in player: the component without its start-up, only its size is read.
    GameObject* p = Create("Player");
    p->SetActive(false);
    player_ = p->AddComponent<PlayerMovement>();
    player_->currentSize = 1.0f;
    follow_ = Create("Follow")->transform();
    follow_->SetPosition({0, 1, 0});
    Tick();  // the rig starts
  }
  Vec3 RigAt() const { return cam_->transform()->position(); }

  CamFollow* cam_ = nullptr;
  PlayerMovement* player_ = nullptr;
  Transform* follow_ = nullptr;
};

TEST_F(CamFollowTest, IdleUntilAPlayerIsSetThenBackAtTheStartWithItsOffset) {
  cam_->transform()->SetPosition({3, 3, 3});
  Tick(5);
  EXPECT_EQ(RigAt(), Vec3(3, 3, 3)) << "no player: the rig never moves";
  EXPECT_EQ(cam_->startPos, Vec3(0, 10, -12));

  cam_->SetFollowObject(follow_, player_);
  EXPECT_TRUE(cam_->playerSet);
  EXPECT_EQ(cam_->currentCamState, CamState::streetFollow);
  EXPECT_EQ(RigAt(), Vec3(0, 10, -12));
  EXPECT_EQ(cam_->followOffset, Vec3(0, -9, 12));
  EXPECT_EQ(cam_->initialPosition, Vec3(0, 10, -12));
  EXPECT_EQ(cam_->sizeMultiplier, 1.0f);  // size 1
  Tick();
  ExpectNear(RigAt(), {0, 10, -12});  // size 1 keeps exactly the start offset
  // The view: between straight ahead and 3 above the target, rotateRatio 0.6 of the way.
  const Vec3 ahead{0, 10, 3}, over{0, 4, 0};
  ExpectNear(cam_->transform()->forward(), (ahead + (over - ahead) * 0.6f - RigAt()).normalized());

  // The follow point gone with its level: the rig holds still until the next player.
  follow_->SetPosition({5, 5, 50});
  scene().DestroyImmediate(follow_->gameObject());
  const Vec3 held = RigAt();
  Tick(3);
  EXPECT_EQ(RigAt(), held);
}

struct SizeCase {
  const char* name;
  float size, sizeRatio, maxReacted;
  float settled;  // where sizeMultiplier tends
};

class SizeMultiplierTest : public CamFollowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeMultiplierTest, ApproachesHalfTheReactedSizePlusAHalfByAShareEachFrame) {
  const SizeCase& c = GetParam();
  cam_->sizeRatio = c.sizeRatio;
  cam_->maxReactedPlayerSize = c.maxReacted;
  cam_->rotateUpStartSize = 1000.0f;
  player_->currentSize = c.size;
  cam_->SetFollowObject(follow_, player_);
  float expected = c.size * 0.5f + 0.5f;
  EXPECT_FLOAT_EQ(cam_->sizeMultiplier, expected);
  for (int n = 0; n < 60; ++n) {
    Tick();
    expected += (c.settled - expected) * 0.15f;
    ASSERT_NEAR(cam_->sizeMultiplier, expected, 1e-4f) << "frame " << n;
  }
  ExpectNear(RigAt(), follow_->position() - cam_->followOffset * cam_->sizeMultiplier);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeMultiplierTest,
                         ::testing::Values(SizeCase{"Grown", 6.0f, 1.0f, 30.0f, 3.5f},
                                           SizeCase{"RatioHalf", 6.0f, 0.5f, 30.0f, 2.5f},
                                           SizeCase{"CappedByMax", 20.0f, 1.0f, 8.0f, 4.5f},
                                           SizeCase{"SmallShrinksFasterButNotBelowZero", 0.5f, 2.0f, 30.0f, 0.5f},
                                           SizeCase{"MaxLeftAtZero", 6.0f, 1.0f, 0.0f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CamFollowTest, FollowRatioBlendsEachAxisBetweenTheStartAndTheDesiredPoint) {
  cam_->followRatio = {0, 1, 0.5f};
  cam_->SetFollowObject(follow_, player_);
  follow_->SetPosition({4, 1, 20});
  Tick();
  const Vec3 d = follow_->position() - cam_->followOffset;  // size 1
  ExpectNear(RigAt(), {0, d.y, -12 + (d.z + 12) * 0.5f});
}

struct SwingCase {
  const char* name;
  float sizeMultiplier;
  float swing;  // share of the full swing-up expected
};

class SwingUpTest : public CamFollowTest, public ::testing::WithParamInterface<SwingCase> {};

// rotateUpStartSize 10 and maxReactedPlayerSize 20.5: the swing runs over multipliers 10..21.
TEST_P(SwingUpTest, StartsOnlyAboveTheThreshold) {
  const SwingCase& c = GetParam();
  cam_->maxReactedPlayerSize = 20.5f;
  cam_->sizeMultSmoothness = 0.0f;  // hold the multiplier where it is put
  cam_->SetFollowObject(follow_, player_);
  cam_->sizeMultiplier = c.sizeMultiplier;
  Tick();
  const float a = 80.0f * c.swing * kDeg2Rad;
  const Vec3 f = cam_->followOffset;
  const Vec3 o{f.x, f.y * std::cos(a) - f.z * std::sin(a), f.y * std::sin(a) + f.z * std::cos(a)};
  const Vec3 p = follow_->position() - o * c.sizeMultiplier;
  ExpectNear(RigAt(), p, 2e-3f);
  const float v = 0.6f + (0.9f - 0.6f) * c.swing;
  const Vec3 ahead = p + Vec3{0, 0, f.magnitude() * c.sizeMultiplier};
  const Vec3 over = follow_->position() + Vec3{0, 3 * c.sizeMultiplier, 0};
  ExpectNear(cam_->transform()->forward(), (ahead + (over - ahead) * v - p).normalized());
}

INSTANTIATE_TEST_SUITE_P(Multipliers, SwingUpTest,
                         ::testing::Values(SwingCase{"Below", 9.0f, 0.0f}, SwingCase{"ExactlyAtTheStart", 10.0f, 0.0f},
                                           SwingCase{"Halfway", 15.5f, 0.5f}, SwingCase{"Full", 21.0f, 1.0f},
                                           SwingCase{"BeyondIsClamped", 30.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CamFollowTest, GlidesToAnotherRigPointInScaledTimeAndHoldsWhenItIsGone) {
  cam_->SetFollowObject(follow_, player_);
  Tick();
  Transform* rigPoint = Create("CamRig1")->transform();
  rigPoint->SetPositionAndRotation({20, 5, 40}, Quat::Euler(0, 90, 0));
  Transform* robot = Create("RobotBody")->transform();
  robot->SetPosition({40, 0, 60});
  cam_->ChangeLerpTargetTransform(rigPoint, robot, {0, 4, 0});
  EXPECT_EQ(cam_->currentCamState, CamState::otherFollow);
  ExpectNear(cam_->camRotationEuler, {0, 90, 0});

  const float dt = 1.0f / 60.0f;
  for (float timeScale : {1.0f, 0.5f}) {
    Time::timeScale = timeScale;
    const Vec3 from = RigAt();
    Tick(1, dt);
    const float g = dt * timeScale * 6.0f * 0.5f;  // slower in slow motion
    ExpectNear(RigAt(), from + (rigPoint->position() - from) * g);
  }
  Time::timeScale = 1.0f;
  Tick(600);
  ExpectNear(RigAt(), rigPoint->position(), 0.01f);
  // The heading settles between the rig point's own (90) and the one towards the robot (45).
  const Vec3 e = cam_->transform()->eulerAngles();
  EXPECT_GT(e.y, 50.0f);
  EXPECT_LT(e.y, 85.0f);

  const Vec3 held = RigAt();
  const Quat heldRotation = cam_->transform()->rotation();
  scene().DestroyImmediate(rigPoint->gameObject());
  Tick(5);
  EXPECT_EQ(RigAt(), held);
  EXPECT_EQ(cam_->transform()->rotation(), heldRotation);
}

TEST_F(CamFollowTest, OtherFollowTurnsAtMostRotateSpeedDegreesAFrameWhateverTheTimeScale) {
  cam_->SetFollowObject(follow_, player_);
  Tick();
  // A rig point where the rig already is: only the turn towards the look point moves it.
  Transform* rigPoint = Create("CamRig2")->transform();
  rigPoint->SetPositionAndRotation(RigAt(), cam_->transform()->rotation());
  Transform* robot = Create("RobotBody")->transform();
  robot->SetPosition(RigAt() + Vec3{50, 0, 0});
  cam_->ChangeLerpTargetTransform(rigPoint, robot, Vec3::zero());
  Time::timeScale = 0.25f;
  const Quat before = cam_->transform()->rotation();
  Tick();
  Time::timeScale = 1.0f;
  EXPECT_NEAR(Quat::Angle(before, cam_->transform()->rotation()), 6.0f, 0.05f);
  ExpectNear(RigAt(), rigPoint->position());
}

}  // namespace
}  // namespace cr
