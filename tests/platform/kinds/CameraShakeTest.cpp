// The camera shake: fade-in, full strength, fade-out, offsets bounded by magnitude x influence,
// applied to the view on top of the parent rig's pose while the transform stays put, and no draws
// from the game's random stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SceneFixture.h"
#include "platform/base/Random.h"
#include "platform/kinds/CameraShake.h"

namespace cr {
namespace {

class CameraShakeTest : public test::SceneFixture {
 protected:
  CameraShakeTest() {
    rig_ = Create("Rig")->transform();
    GameObject* cam = Create("Camera", rig_);
    cam->transform()->SetLocalPosition({0, 1, -2});
    shake_ = cam->AddComponent<CameraShake>();
    Tick();
  }
  CameraView Shaken() const {
    CameraView v;
    v.position = shake_->transform()->position();
    v.rotation = shake_->transform()->rotation();
    shake_->ApplyTo(v);
    return v;
  }
  float Strength() const {
    const Vec3 o = shake_->positionOffset();
    return std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z)});
  }
  Transform* rig_ = nullptr;
  CameraShake* shake_ = nullptr;
};

TEST_F(CameraShakeTest, FadesInThenOutAndNeverMovesTheTransform) {
  EXPECT_EQ(CameraShake::Instance(), shake_);
  shake_->ShakeOnce(2.0f, 1.0f, 0.5f, 1.0f);
  float peak = 0.0f;
  for (int frame = 1; frame <= 88; ++frame) {  // 1.5 s at 60 frames a second
    Tick();
    ASSERT_EQ(shake_->activeShakes(), 1) << "frame " << frame;
    // One frame of slack either side of the fade's turn.
    const float fade = std::min(1.0f, (frame <= 30 ? frame / 30.0f : 1.0f - (frame - 30) / 60.0f) + 1.0f / 30.0f);
    // Noise stays within half a unit each way.
    ASSERT_LE(Strength(), 0.5f * 2.0f * 0.15f * fade + 1e-4f) << "frame " << frame;
    const Vec3 r = shake_->rotationOffset();
    ASSERT_LE(std::fabs(r.x), 0.5f * 2.0f * fade + 1e-4f);
    peak = std::max(peak, Strength());
    ASSERT_EQ(shake_->transform()->localPosition(), Vec3(0, 1, -2)) << "frame " << frame;
    ASSERT_EQ(shake_->transform()->localRotation(), Quat::identity()) << "frame " << frame;
  }
  EXPECT_GT(peak, 0.01f) << "it did shake";
  Tick(3);
  EXPECT_EQ(shake_->activeShakes(), 0);
  EXPECT_EQ(shake_->transform()->localPosition(), Vec3(0, 1, -2));
  EXPECT_EQ(shake_->positionOffset(), Vec3::zero());
  const CameraView still = Shaken();
  EXPECT_EQ(still.position, shake_->transform()->position()) << "a finished shake leaves the view alone";
  EXPECT_EQ(still.rotation, shake_->transform()->rotation());
}

TEST_F(CameraShakeTest, ZeroTimesEndAtOnceAndDrawNothingFromTheGameStream) {
  Random::InitState(5);
  const int expected = (Random::Range(0, 1000000), Random::Range(0, 1000000));
  Random::InitState(5);
  (void)Random::Range(0, 1000000);
  shake_->ShakeOnce(0.0f, 1.0f, 0.0f, 0.0f);
  shake_->ShakeOnce(3.0f, 4.0f, 0.1f, 0.2f);
  Tick();
  EXPECT_EQ(shake_->activeShakes(), 1) << "zero fade-in and fade-out: gone after one frame";
  Tick(30);
  EXPECT_EQ(shake_->activeShakes(), 0);
  EXPECT_EQ(Random::Range(0, 1000000), expected);
}

TEST_F(CameraShakeTest, ShakesOnTopOfTheRigsPose) {
  shake_->ShakeOnce(5.0f, 3.0f, 0.0f, 2.0f);
  rig_->SetPositionAndRotation({10, 20, 30}, Quat::Euler(0, 90, 0));
  Tick(10);
  const Vec3 local = Vec3(0, 1, -2) + shake_->positionOffset();
  EXPECT_NE(shake_->positionOffset(), Vec3::zero());
  const CameraView v = Shaken();
  const Vec3 want = rig_->TransformPoint(local);
  EXPECT_NEAR(v.position.x, want.x, 1e-4f);
  EXPECT_NEAR(v.position.y, want.y, 1e-4f);
  EXPECT_NEAR(v.position.z, want.z, 1e-4f);
  // The turn is the local pose's: rig rotation x the offset's.
  const Vec3 f = v.rotation * Vec3::forward(), wantF = (rig_->rotation() * Quat::Euler(shake_->rotationOffset())) * Vec3::forward();
  EXPECT_NEAR(f.x, wantF.x, 1e-5f);
  EXPECT_NEAR(f.y, wantF.y, 1e-5f);
  EXPECT_NEAR(f.z, wantF.z, 1e-5f);
  EXPECT_EQ(shake_->transform()->position(), rig_->TransformPoint({0, 1, -2})) << "the transform stays with the rig";
}

}  // namespace
}  // namespace cr
