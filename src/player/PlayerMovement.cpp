#include "player/PlayerMovement.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "camera/CamFollow.h"
#include "city/BuildingScript.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/ObjectPooler.h"
#include "core/PlayCounters.h"
#include "core/Singleton.h"
#include "destructibles/Destructable.h"
#include "destructibles/OptimizerScript.h"
#include "finale/PunchMinigame.h"
#include "finale/Robot.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "player/BodyParticlesManager.h"
#include "player/GameControl.h"
#include "player/PlayerAnimation.h"
#include "player/PullObjectsInRadius.h"
#include "sound/GameSounds.h"
#include "ui/UIManager.h"

namespace cr {
namespace {

// The on-screen line of a hit, built in storage made before the game starts and kept from one hit
// to the next.
std::string g_hitLine = [] {
  std::string s;
  s.reserve(UIManager::kScreenTextRoom);
  return s;
}();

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
  if (currentState == moveState::climb) {
    climbFrom_ = transform()->position();
    climbMove_ = (body().velocity() - buildingMovementSpeed) * Time::fixedDeltaTime;
  }
  regrabWait_ = std::max(0.0f, regrabWait_ - Time::fixedDeltaTime);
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
  if (!canDestruct && regrabWait_ <= 0.0f && CheckWall()) {
    Climb();
  } else if (CheckJump()) {
    // Off the end of a roof: no extra boost.
    float m = GetSizeMultiplier(jumpSizeMultiplier);
    Vec3 v{currentHorizontalSpeed * m, jumpSpeed * m, currentForwardSpeed * m};
    Jump(v.normalized(), v.magnitude());
    CheckUpBuildingJumpParticle();
  } else if (RaycastHit below; FeetAboveGround(below) > FootingGap()) {
    // Ground ahead but not under the feet (off a step, or lifted by something that is not
    // ground): running sets no vertical speed, so without this the player would run on in the
    // air at that height. It steps off and falls, with no hop.
    const Vec3 v{currentHorizontalSpeed, 0.0f, currentForwardSpeed};
    if (v.sqrMagnitude() > 0.0f) Jump(v.normalized(), v.magnitude());
    else Jump(Vec3::down(), 0.0f);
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
  if (!canDestruct && regrabWait_ <= 0.0f && CheckWall()) {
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
// Short rays from the pivot (at the feet) against "Ground" stand in for collisions with walls and
// the street: a wall ahead or beside, the ground below, the lack of ground ahead.

namespace {

// The direction up a wall: a side wall (d = +-1) turns its normal in the x-y plane, a front wall
// (d = 0) in the z-y plane; both give world up for a vertical wall.
Vec3 ClimbAxis(Vec3 n, int d) {
  return d != 0 ? Vec3{n.y * static_cast<float>(d), -n.x * static_cast<float>(d), 0.0f} : Vec3{0.0f, -n.z, n.y};
}

// The building a ray met: on the parent of the object hit (a bare wall has none).
BuildingScript* BuildingOf(const RaycastHit& hit) {
  Transform* parent = hit.transform ? hit.transform->parent() : nullptr;
  return parent ? parent->gameObject()->GetComponent<BuildingScript>() : nullptr;
}

}  // namespace

bool PlayerMovement::CheckWall() {
  const Vec3 at = transform()->position();
  const float length = GetSizeMultiplier(collCheckSizeMultiplier);
  RaycastHit hit;
  if (Physics::Raycast(at, Vec3::forward(), hit, length, groundMask) && std::fabs(hit.normal.z) > minWallNormal) {
    climbDirection = 0;
  } else if (Physics::Raycast(at, Vec3::left(), hit, length, groundMask) &&
             (currentHorizontalSpeed < 0.0f || currentState == moveState::climb) &&
             std::fabs(hit.normal.x) > minWallNormal) {
    // Side rays count only while moving towards that side, or once on a wall.
    climbDirection = -1;
  } else if (Physics::Raycast(at, Vec3::right(), hit, length, groundMask) &&
             (currentHorizontalSpeed > 0.0f || currentState == moveState::climb) &&
             std::fabs(hit.normal.x) > minWallNormal) {
    climbDirection = 1;
  } else {
    return false;
  }
  wallNormal = hit.normal;
  currentBuilding = BuildingOf(hit);
  return true;
}

void PlayerMovement::Climb() {
  body().SetUseGravity(false);
  climbVector = ClimbAxis(wallNormal, climbDirection);
  if (climbDirection != 0) {
    BuildingScript* building = currentBuilding.get();
    Need(bodyParticles, "bodyParticles").StartParticleOnSide(climbDirection, building ? building->decor.get() : nullptr, true);
  }
  currentState = moveState::climb;
  climbStalled_ = 0.0f;
  climbFrom_ = transform()->position();
  climbMove_ = Vec3::zero();
  ++PlayCounters::climbs;
  Need(anim, "anim").SetClimb();
}

bool PlayerMovement::ClimbStalled() {
  // The last step's move against the one it asked for; the building's own motion is left out.
  const float asked = climbMove_.magnitude();
  if (asked > 1e-4f) {
    const Vec3 carried = buildingMovementSpeed * Time::fixedDeltaTime;
    const float made = Vec3::Dot(transform()->position() - climbFrom_ - carried, climbMove_ / asked);
    climbStalled_ = made < 0.25f * asked ? climbStalled_ + Time::fixedDeltaTime : 0.0f;
  }
  return climbStalled_ >= 0.75f;
}

void PlayerMovement::LetGoOfTheWall() {
  const Vec3 away = Vec3{wallNormal.x, 0.0f, wallNormal.z} * _horizontalMaxSpeed;
  const Vec3 v{away.x + currentHorizontalSpeed, 0.0f, away.z + currentForwardSpeed};
  Jump(v.normalized(), v.magnitude());
  regrabWait_ = 0.5f;
}

void PlayerMovement::ClimbStep() {
  if (ClimbStalled()) {
    LetGoOfTheWall();
    return;
  }
  currentClimbSpeed =
      Smooth(currentClimbSpeed, climbSpeed * GetSizeMultiplier(climbSizeMultiplier), climbSpeedSmoothness);
  const float swerve = Need(control, "control").swerveOut;
  if (climbDirection != 0) {
    // Along a side wall the player keeps running down the street.
    currentForwardSpeed = Smooth(currentForwardSpeed, _forwardSpeed, forwardSpeedSmoothness);
    currentHorizontalSpeed = 0.0f;
    if (swerve * static_cast<float>(climbDirection) < 0.0f) {
      // Steering away, however little: the wall jump.
      WallJumpParticle();
      const float m = GetSizeMultiplier(jumpSizeMultiplier);
      const Vec3 v{swerve * _horizontalMaxSpeed * m, jumpSpeed * m, currentForwardSpeed * m};
      if (BuildingScript* building = currentBuilding.get()) building->PushBuilding(transform(), v, currentSize);
      Jump(v.normalized(), v.magnitude() * 1.2f);
      return;
    }
  } else {
    currentForwardSpeed = 0.0f;
    // Only the upper limit grows with size.
    const float target = Mathf::Clamp(swerve * swerveMultiplier, -_horizontalMaxSpeed,
                                      _horizontalMaxSpeed * GetSizeMultiplier(horizontalSizeMultiplier));
    currentHorizontalSpeed = Smooth(currentHorizontalSpeed, target, horizontalSpeedSmoothness);
  }
  if (CheckWall()) {
    // The building sinks and tilts under the climber and carries it along.
    BuildingScript* building = currentBuilding.get();
    buildingMovementSpeed = building ? building->DamageBuilding(transform(), currentSize) : Vec3::zero();
    recalculateAxes();
  } else {
    // Top reached or building passed: off the wall, away from it at full sideways speed.
    const Vec3 v{wallNormal.x * _horizontalMaxSpeed + currentHorizontalSpeed, jumpSpeed, currentForwardSpeed};
    if (BuildingScript* building = currentBuilding.get()) building->PushBuilding(transform(), v, currentSize);
    Jump(v.normalized(), v.magnitude() * 1.2f);
  }
}

bool PlayerMovement::CheckJump() {
  // Where the player will be three steps from now, straight down into what it runs on.
  // Cast from inside the body, as for the ground below: feet that landed a little into the
  // surface would otherwise start the ray inside it, find nothing and jump off flat ground.
  const float lift = 0.5f * currentSize;
  const Vec3 ahead = transform()->position() + body().velocity() * Time::fixedDeltaTime * 3.0f + wallNormal * lift;
  return !Physics::Raycast(ahead, -wallNormal, lift + GetSizeMultiplier(collCheckSizeMultiplier) + 0.5f, groundMask);
}

void PlayerMovement::Jump(Vec3 jumpDir, float jumpForce) {
  Need(bodyParticles, "bodyParticles").StopEmit();
  body().SetUseGravity(true);
  currentBuilding = nullptr;
  buildingMovementSpeed = Vec3::zero();
  ResetAxes();
  currentHorizontalSpeed = jumpDir.x * jumpForce;
  currentForwardSpeed = jumpDir.z * jumpForce;
  currentClimbSpeed = jumpDir.y * jumpForce;
  currentState = moveState::jump;
  Need(anim, "anim").SetJump();
}

void PlayerMovement::CheckUpBuildingJumpParticle() {
  RaycastHit hit;
  if (Physics::Raycast(transform()->position(), Vec3::down(), hit, GetSizeMultiplier(collCheckSizeMultiplier), groundMask))
    Need(ObjectPooler::Instance(), "ObjectPooler").SpawnFromPool(ObjectType::TopJump, hit.point, Quat::identity());
}

bool PlayerMovement::CheckGround() {
  // Ground counts once the feet are on it: the ray reaches as far as the body is tall, and a
  // landing where it first touched left a big player standing in the air for the rest of the run.
  RaycastHit hit;
  if (FeetAboveGround(hit) > FootingGap() || !(std::fabs(hit.normal.x) < minWallNormal)) return false;
  wallNormal = hit.normal;
  return true;
}

float PlayerMovement::FeetAboveGround(RaycastHit& hit) const {
  // Cast from inside the body: a ray that starts in a collider misses it, and feet resting on a
  // surface sink into it a little.
  const float lift = 0.5f * currentSize;
  const Vec3 from = transform()->position() + Vec3::up() * lift;
  if (!Physics::Raycast(from, Vec3::down(), hit, lift + GetSizeMultiplier(collCheckSizeMultiplier), groundMask))
    return Physics::kInfinity;
  return hit.distance - lift;
}

float PlayerMovement::FootingGap() const { return std::max(0.15f, 0.05f * GetSizeMultiplier(collCheckSizeMultiplier)); }

void PlayerMovement::Land() {
  const Vec3 at = transform()->position();
  // Low above the street, for this size: a hard landing.
  const ObjectType effectType = at.y < _minSkyLineHeight * currentSize ? ObjectType::LandingHard : ObjectType::Landing;
  GameObject* effect = Need(ObjectPooler::Instance(), "ObjectPooler").SpawnFromPool(effectType, at, Quat::identity());
  effect->transform()->SetLocalScale(effect->transform()->localScale() * (currentSize * 0.5f));

  body().SetUseGravity(false);
  currentClimbSpeed = 0.0f;
  // The run axes lie in the surface landed on.
  const Vec3 n = wallNormal;
  horizontalVector = Vec3{n.y, -n.x, 0.0f}.normalized();
  forwardVector = Vec3{0.0f, -n.z, n.y}.normalized();
  currentState = moveState::run;
  Need(anim, "anim").SetRun();
}

void PlayerMovement::WallJumpParticle() {
  RaycastHit hit;
  const bool found = Physics::Raycast(transform()->position(), -wallNormal, hit,
                                      GetSizeMultiplier(collCheckSizeMultiplier), groundMask);
  const Vec3 point = found ? hit.point : Vec3::zero();
  GameObject* effect = Need(ObjectPooler::Instance(), "ObjectPooler")
                           .SpawnFromPool(ObjectType::WallJump, point, Quat::FromToRotation(Vec3::up(), wallNormal));
  Transform* t = effect->transform();
  t->SetLocalScale(t->localScale() * (currentSize * 0.5f));
  // Rides with the building it came off.
  BuildingScript* building = currentBuilding.get();
  if (Transform* moving = building ? building->body() : nullptr) t->SetParent(moving, true);
}

void PlayerMovement::recalculateAxes() {
  RaycastHit hit;
  if (!Physics::Raycast(transform()->position(), -wallNormal, hit, GetSizeMultiplier(collCheckSizeMultiplier), groundMask))
    return;
  wallNormal = hit.normal;
  climbVector = ClimbAxis(wallNormal, climbDirection);
}

// --- contacts ----------------------------------------------------------------------------------

void PlayerMovement::OnTriggerEnter(Collider* other) {
  if (!other || other->gameObject()->tag() != "Destructable") return;
  Destructable& d = Need(other->gameObject()->GetComponentInParent<Destructable>(), "a Destructable on the hit object");
  // Read before the hit: a listener may destroy the object at once.
  const Vec2 range = d.minMaxSize;
  const float gain = d.Hit(d.transform()->position() - transform()->position(), targetSize);
  if (gain < 0.0f || targetSize > range.x) GameSounds::Play(gain < 0.0f ? SoundCue::Crash : SoundCue::Hit);
  std::string& line = g_hitLine;
  line.clear();
  fmt::format_to(std::back_inserter(line), "{}  /n  ({:.1f}, {:.1f})", gain, range.x, range.y);
  Need(UIManager::Instance(), "UIManager").PrintScrren(line);
  Need(objectPuller, "objectPuller").ScanObjects();
  if (gain < 0.0f) {
    ++PlayCounters::crashes;
    Crash();
  } else {
    SetSize(targetSize + gain, gain);
  }
}

void PlayerMovement::OnCollisionEnter(const Collision& collision) {
  if (!canDestruct || !collision.gameObject || collision.gameObject->tag() != "Wall") return;
  BuildingScript& building =
      Need(collision.gameObject->GetComponentInParent<BuildingScript>(), "a BuildingScript above the wall");
  GameControl& tuning = Need(GameControl::I(), "GameControl");
  const float gain = building.DestroyBuilding(transform()->position(),
                                              currentForwardSpeed * tuning.buildingDestroyExplosionForce,
                                              targetSize * tuning.buildingDestroyExplosionRadius);
  if (gain != 0.0f) SetSize(targetSize + gain, gain);
  Need(objectPuller, "objectPuller").ScanObjects();
}

// --- the punch approach ------------------------------------------------------------------------

namespace {
LevelScript& CurrentLevel() { return Need(LevelManager::_currentLevel.get(), "the current level"); }
Transform& PunchPosition() {
  return Need(CurrentLevel()._punchPosition.get(), "LevelScript._punchPosition");
}
}  // namespace

void PlayerMovement::GoToPunchPosition() {
  Stop();
  // Only the forward speed is driven from here on: a straight walk to the point.
  forwardVector = (PunchPosition().position() - transform()->position()).normalized();
  currentState = moveState::goToPunch;
}

bool PlayerMovement::PunchPosCheck() {
  Vec3 flat = transform()->position();
  flat.y = 0.0f;
  return Vec3::Distance(flat, PunchPosition().position()) < 5.0f;
}

void PlayerMovement::SetPunchReady() {
  if (isDead) return;
  Stop();
  Need(OptimizerScript::I(), "OptimizerScript").SetOptimisation(false);
  LevelScript& level = CurrentLevel();
  level.SetCameraToPunch(1);
  Need(anim, "anim").SetPunchIdle();
  Robot& robot = Need(level.enemyRobot.get(), "LevelScript.enemyRobot");
  if (targetSize < level.tresholdPlayerSize) {
    isDead = true;
    robot.ActivateRobotLaser();
  } else {
    currentState = moveState::punchReady;
    robot.ActivateRobotPunch();
  }
}

CR_COMPONENT(PlayerMovement) {}

}  // namespace cr
