#include "player/PlayerMovement.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "camera/CamFollow.h"
#include "core/GameManager.h"
#include "core/ObjectPooler.h"
#include "core/Singleton.h"
#include "finale/PunchMinigame.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "player/BodyParticlesManager.h"
#include "player/GameControl.h"
#include "player/PlayerAnimation.h"
#include "player/PullObjectsInRadius.h"

namespace cr {
namespace {

[[maybe_unused]] const bool kResetRegistered = (Scene::AddStaticReset([] { PlayerMovement::_instance.reset(); }), true);

// A reference the scene data must set; a missing one fails the step with a message the engine logs.
// (Managers go through Need of core/Singleton.h.)
template <class T>
T& Need(const Ref<T>& ref, const char* field) {
  if (T* t = ref.get()) return *t;
  throw std::runtime_error(std::string("PlayerMovement.") + field + " is not set");
}

// new = old + (target - old) * factor, factor clamped to 0..1.
float Smooth(float current, float target, float factor) {
  return current + (target - current) * Mathf::Clamp01(factor);
}

}  // namespace

PlayerMovement* PlayerMovement::Instance() { return FindInstance(_instance); }

void PlayerMovement::Reflect(FieldVisitor& v) {
  v.Field("followerT", followerT);
  v.Field("control", control);
  v.Field("rb", rb);
  v.Field("anim", anim);
  v.Field("bodyParticles", bodyParticles);
  v.Field("objectPuller", objectPuller);
  v.Field("groundMask", groundMask);
  v.Field("xClampValue", xClampValue);
  v.Field("_forwardSpeed", _forwardSpeed);
  v.Field("forwardSpeedSmoothness", forwardSpeedSmoothness);
  v.Field("_horizontalMaxSpeed", _horizontalMaxSpeed);
  v.Field("horizontalSpeedSmoothness", horizontalSpeedSmoothness);
  v.Field("swerveMultiplier", swerveMultiplier);
  v.Field("climbSpeed", climbSpeed);
  v.Field("climbSpeedSmoothness", climbSpeedSmoothness);
  v.Field("jumpSpeed", jumpSpeed);
  v.Field("fallForceStartSpeed", fallForceStartSpeed);
  v.Field("fallForceMultiplier", fallForceMultiplier);
  v.Field("maxWallSlope", maxWallSlope);
  v.Field("currentSize", currentSize);
  v.Field("targetSize", targetSize);
  v.Field("maxClimbSize", maxClimbSize);
  v.Field("maxGodSize", maxGodSize);
  v.Field("climbSizeMultiplier", climbSizeMultiplier);
  v.Field("jumpSizeMultiplier", jumpSizeMultiplier);
  v.Field("forwardSizeMultiplier", forwardSizeMultiplier);
  v.Field("horizontalSizeMultiplier", horizontalSizeMultiplier);
  v.Field("collCheckSizeMultiplier", collCheckSizeMultiplier);
  v.Field("_minSkyLineHeight", _minSkyLineHeight);
}

void PlayerMovement::Awake() {
  Need(CamFollow::I(), "CamFollow").SetFollowObject(followerT.get(), this);
}

void PlayerMovement::Start() {
  wallNormal = Vec3::up();
  control = GameControl::I();
  SetSize(targetSize, 1.0f);
  ResetAxes();
  currentState = moveState::run;
  groundMask = LayerMask::GetMask({"Ground"});
  minWallNormal = 1.0f / std::sqrt(1.0f + maxWallSlope * maxWallSlope);
}

// --- the physics step ---------------------------------------------------------------------------

void PlayerMovement::FixedUpdate() {
  if (!GameManager::CanPlay || isDead) return;
  switch (currentState) {
    case moveState::run: RunStep(); break;
    case moveState::climb: ClimbStep(); break;
    case moveState::jump: JumpStep(); break;
    case moveState::punchReady: PunchReadyStep(); break;
    case moveState::goToPunch: GoToPunchStep(); break;
  }
  ApplyVelocity();
}

void PlayerMovement::SmoothForwardSpeed() {
  currentForwardSpeed =
      Smooth(currentForwardSpeed, _forwardSpeed * GetSizeMultiplier(forwardSizeMultiplier), forwardSpeedSmoothness);
}

void PlayerMovement::SmoothHorizontalSpeed(float smoothness) {
  float swerve = Need(control, "control").swerveOut;
  // Limited before the size factor: the top sideways speed grows with size.
  float target = Mathf::Clamp(swerve * swerveMultiplier, -_horizontalMaxSpeed, _horizontalMaxSpeed) *
                 GetSizeMultiplier(horizontalSizeMultiplier);
  currentHorizontalSpeed = Smooth(currentHorizontalSpeed, target, smoothness);
}

void PlayerMovement::RunStep() {
  SmoothForwardSpeed();
  SmoothHorizontalSpeed(horizontalSpeedSmoothness);
  if (!canDestruct && CheckWall()) {
    Climb();
  } else if (CheckJump()) {
    // Off the end of a roof: no extra boost.
    float m = GetSizeMultiplier(jumpSizeMultiplier);
    Vec3 v{currentHorizontalSpeed * m, jumpSpeed * m, currentForwardSpeed * m};
    Jump(v.normalized(), v.magnitude());
    CheckUpBuildingJumpParticle();
  }
}

void PlayerMovement::JumpStep() {
  SmoothForwardSpeed();
  // Steering in the air closes half the share it closes on the ground.
  SmoothHorizontalSpeed(horizontalSpeedSmoothness * 0.5f);
  Rigidbody& b = body();
  if (b.velocity().y < fallForceStartSpeed) b.AddForce(Vec3::down() * fallForceMultiplier * currentSize);
  // Gravity and the fall force, integrated by the physics, carry into the next velocity set.
  currentClimbSpeed = b.velocity().y;
  if (!canDestruct && CheckWall()) {
    Climb();
  } else if (CheckGround()) {
    Land();
  }
}

void PlayerMovement::PunchReadyStep() {
  if (isPunchMinigameStarted) return;
  isPunchMinigameStarted = true;
  Need(PunchMinigame::I(), "PunchMinigame").StartPunching();
}

void PlayerMovement::GoToPunchStep() {
  SmoothForwardSpeed();
  if (PunchPosCheck()) SetPunchReady();
}

void PlayerMovement::ApplyVelocity() {
  Rigidbody& b = body();
  b.SetVelocity(buildingMovementSpeed + horizontalVector * currentHorizontalSpeed +
                forwardVector * currentForwardSpeed + climbVector * currentClimbSpeed);
  // The street limit stops motion further out; it never pulls the player back in.
  Vec3 v = b.velocity();
  float x = transform()->position().x;
  if ((v.x > 0.0f && x >= xClampValue) || (v.x < 0.0f && x <= -xClampValue)) {
    v.x = 0.0f;
    b.SetVelocity(v);
  }
}

Rigidbody& PlayerMovement::body() const { return Need(rb, "rb"); }

// --- operations ------------------------------------------------------------------------------

void PlayerMovement::ResetAxes() {
  horizontalVector = Vec3::right();
  climbVector = Vec3::up();
  forwardVector = Vec3::forward();
}

void PlayerMovement::Stop() {
  currentHorizontalSpeed = 0.0f;
  currentClimbSpeed = 0.0f;
  currentForwardSpeed = 0.0f;
  buildingMovementSpeed = Vec3::zero();
}

void PlayerMovement::StopRB() {
  Stop();
  body().SetVelocity(Vec3::zero());
}

void PlayerMovement::Crash() {
  Need(anim, "anim").SetCrash();
  isDead = true;
  StopRB();
}

void PlayerMovement::StartRunning() { Need(anim, "anim").StartRunning(); }

void PlayerMovement::Punch(float punchSliderPercentage) { Need(anim, "anim").SetPunch(punchSliderPercentage); }

float PlayerMovement::GetSizeMultiplier(float sizeMultiplier) const {
  return 1.0f + (currentSize - 1.0f) * Mathf::Clamp01(sizeMultiplier);
}

void PlayerMovement::SetSize(float size, float changeTime) {
  // The unclamped request decides: even a target that maxGodSize keeps low makes it destructive.
  if (size > maxClimbSize && !canDestruct) canDestruct = true;
  targetSize = Mathf::Clamp(size, 0.5f, maxGodSize);

  scaleTween.Kill();
  toTween.Kill();
  toTween = Tweens::To([this] { return currentSize; }, [this](float value) { currentSize = value; }, targetSize,
                       changeTime)
                .SetLink(gameObject());
  scaleTween = Tweens::ScaleTo(transform(), targetSize, changeTime);

  // The ratio to the size reached so far; without a positive size there is no ratio to apply.
  PullObjectsInRadius& puller = Need(objectPuller, "objectPuller");
  if (currentSize > 0.0f) puller.ChangeRadius(puller.GetRadius() * (targetSize / currentSize));

  ObjectPooler& pool = Need(ObjectPooler::Instance(), "ObjectPooler");
  Vec3 at = transform()->position();
  if (currentSize < targetSize) {
    GameObject* effect = pool.SpawnFromPool(ObjectType::ScaleUp, at, Quat::identity(), transform());
    // Grows with the player it is parented to.
    effect->transform()->SetLocalScale(Vec3{4.0f, 4.0f, 4.0f});
  } else {
    pool.SpawnFromPool(ObjectType::ScaleDown, at, Quat::identity(), transform());
  }
}

// --- climbing, jumping and landing -------------------------------------------------------------
// The wall and ground ray tests and the climb, jump and landing they lead to come with the
// buildings they need. Until then no wall, roof edge or ground below is ever found, so the
// player stays in the run state on the street.

bool PlayerMovement::CheckWall() { return false; }
void PlayerMovement::Climb() {}
bool PlayerMovement::CheckJump() { return false; }
void PlayerMovement::Jump(Vec3 /*jumpDir*/, float /*jumpForce*/) {}
void PlayerMovement::CheckUpBuildingJumpParticle() {}
bool PlayerMovement::CheckGround() { return false; }
void PlayerMovement::Land() {}
void PlayerMovement::WallJumpParticle() {}
void PlayerMovement::recalculateAxes() {}
void PlayerMovement::ClimbStep() {}

// --- the punch approach ------------------------------------------------------------------------
// The walk to the punch position comes with the level end; until then the end trigger's call
// changes nothing and the player runs on.

void PlayerMovement::GoToPunchPosition() {}
bool PlayerMovement::PunchPosCheck() { return false; }
void PlayerMovement::SetPunchReady() {}

CR_COMPONENT(PlayerMovement) {}

}  // namespace cr
