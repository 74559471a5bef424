// Interpolated bodies: at 60 frames a second over 50 steps a second, a body at 10 m/s moves in
// every frame instead of standing still in one frame of six, and ends where physics puts it.

#include <cmath>

#include "PhysicsFixture.h"
#include "platform/physics/BodyInterpolator.h"
#include "platform/time/Time.h"

namespace cr::test {
namespace {

class InterpolationTest : public PhysicsFixture {
 protected:
  // A weightless-free ball flying along z at 10 m/s, no gravity.
  Rigidbody* Flyer(RigidbodyInterpolation mode) {
    GameObject* go = Ball("Flyer", {0, 5, 0});
    Rigidbody* rb = Body(go);
    rb->SetUseGravity(false);
    rb->SetDrag(0.0f);
    rb->SetInterpolation(mode);
    rb->SetVelocity({0, 0, 10});
    return rb;
  }
  struct Motion {
    int stillFrames = 0;
    float minStep = 1e9f, maxStep = 0.0f;
  };
  Motion Watch(Transform* t, int frames) {
    Motion m;
    float last = t->position().z;
    for (int i = 0; i < frames; ++i) {
      Tick();
      float z = t->position().z;
      float d = z - last;
      last = z;
      if (std::fabs(d) < 1e-5f) ++m.stillFrames;
      m.minStep = std::min(m.minStep, d);
      m.maxStep = std::max(m.maxStep, d);
    }
    return m;
  }
};

TEST_F(InterpolationTest, PerFrameMotionBeforeAndAfter) {
  struct Case {
    RigidbodyInterpolation mode;
    int stillFrames;
    float minStep, maxStep;  // metres per frame, after the first second
  };
  // 10 m/s at 60 frames: 1/6 m a frame. Without interpolation frames get 0, 0.2 or 0.4 m.
  const Case cases[] = {
      {RigidbodyInterpolation::None, 20, 0.0f, 0.2f},
      {RigidbodyInterpolation::Interpolate, 0, 10.0f / 60.0f, 10.0f / 60.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Rigidbody* rb = Flyer(c.mode);
    const double start = Time::fixedTime;
    Tick(60);
    Motion m = Watch(rb->transform(), 120);
    EXPECT_EQ(m.stillFrames, c.stillFrames);
    EXPECT_NEAR(m.minStep, c.minStep, 1e-3f);
    EXPECT_NEAR(m.maxStep, c.maxStep, 1e-3f);
    // Never ahead of physics, at most one step behind.
    float shown = rb->transform()->position().z;
    float physics = static_cast<float>(Time::fixedTime - start) * 10.0f;
    EXPECT_LE(shown, physics + 1e-3f);
    EXPECT_GE(shown, physics - 0.2f - 1e-3f);
    rb->gameObject()->SetActive(false);
  }
}

// A move by code between frames is kept, made to the true pose: a rotation set every frame does not
// hold the body back, and a teleport lands where it was sent.
class Facing final : public Component {
 public:
  float yaw = 0.0f;
  void Update() override {
    yaw += 1.0f;
    transform()->SetRotation(Quat::Euler(0, yaw, 0));
  }
};

// The pose a body's first physics step after it is added starts from.
class FirstStepPose final : public Component {
 public:
  bool seen = false;
  Vec3 position;
  void FixedUpdate() override {
    if (seen) return;
    seen = true;
    position = transform()->position();
  }
};

TEST_F(InterpolationTest, MovesByCodeAreKeptAndDoNotHoldTheBodyBack) {
  Rigidbody* plain = Flyer(RigidbodyInterpolation::None);
  Rigidbody* smooth = Flyer(RigidbodyInterpolation::Interpolate);
  smooth->transform()->SetPosition({3, 5, 0});
  for (Rigidbody* rb : {plain, smooth}) rb->gameObject()->AddComponent<Facing>();
  Tick(120);
  // Two seconds at 10 m/s: 20 m, the smooth one shown at most one step (0.2 m) behind.
  EXPECT_NEAR(plain->transform()->position().z, 20.0f, 0.05f);
  EXPECT_NEAR(smooth->transform()->position().z, 20.0f, 0.25f);
  EXPECT_LE(smooth->transform()->position().z, plain->transform()->position().z + 1e-3f);
  EXPECT_NEAR(smooth->velocity().z, 10.0f, 1e-3f);
  EXPECT_NEAR(smooth->transform()->eulerAngles().y, 120.0f, 1e-2f);

  smooth->transform()->SetPosition({3, 5, 100});
  Tick();
  EXPECT_NEAR(smooth->transform()->position().z, 100.0f, 0.45f);
  EXPECT_GT(smooth->transform()->position().z, 99.8f);

  // Sent while shown behind its true pose: physics goes on from the spot it was sent to, not as far
  // past it as the shown pose lagged.
  Tick(2);
  smooth->transform()->SetPosition({3, 5, 200});
  FirstStepPose* first = smooth->gameObject()->AddComponent<FirstStepPose>();
  Tick(3);
  ASSERT_TRUE(first->seen);
  EXPECT_NEAR(first->position.z, 200.0f, 1e-4f);
}

TEST_F(InterpolationTest, SwitchedOffOrDisabledTheBodyShowsItsTruePose) {
  Rigidbody* rb = Flyer(RigidbodyInterpolation::Interpolate);
  Tick(31);  // mid-step: the shown pose lags
  EXPECT_EQ(BodyInterpolator::count(), 1);
  rb->SetInterpolation(RigidbodyInterpolation::None);
  EXPECT_EQ(BodyInterpolator::count(), 0);
  EXPECT_NEAR(rb->transform()->position().z, static_cast<float>(Time::fixedTime) * 10.0f, 1e-3f);
  Tick(5);
  EXPECT_NEAR(rb->transform()->position().z, static_cast<float>(Time::fixedTime) * 10.0f, 1e-3f);
}

}  // namespace
}  // namespace cr::test
