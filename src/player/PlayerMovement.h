#pragma once
// The player controller: the movement state machine and the body's velocity. Every physics step
// of play it smooths three speeds (sideways, forward, climb) towards their targets and sets the
// body's velocity along three axis vectors, plus the velocity of the building it rides; the
// street limit then stops any motion further out than ±xClampValue. Steering reads the swerve
// value of the previous frame (computed in the frame update, after the physics steps).
//
// Sizes change through SetSize: two tweens move the size value and the scale together, and a
// size above maxClimbSize, once asked for, makes the player destructive for the rest of the level.

#include "platform/data/Reflect.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"
#include "platform/time/Tween.h"
#include "player/MoveState.h"

namespace cr {

class GameControl;
class PlayerAnimation;
class BodyParticlesManager;
class PullObjectsInRadius;
class BuildingScript;

class PlayerMovement : public Component {
 public:
  static inline Ref<PlayerMovement> _instance;
  // The level's player (looked up again once the cached one is gone), or null.
  static PlayerMovement* Instance();

  // Dependencies.
  Ref<Transform> followerT;  // what the camera tracks
  Ref<GameControl> control;  // replaced at start by GameControl::I()
  Ref<Rigidbody> rb;
  Ref<PlayerAnimation> anim;
  Ref<BodyParticlesManager> bodyParticles;
  Ref<PullObjectsInRadius> objectPuller;

  // Movement properties.
  LayerMask groundMask;  // replaced at start by the layer "Ground"
  float xClampValue = 15.0f;  // half width of the street band along world x
  float _forwardSpeed = 0.0f;
  float forwardSpeedSmoothness = 0.0f;  // share of the gap closed per physics step, 0..1
  float _horizontalMaxSpeed = 0.0f;
  float horizontalSpeedSmoothness = 0.0f;
  float swerveMultiplier = 0.0f;
  float climbSpeed = 0.0f;
  float climbSpeedSmoothness = 0.0f;
  float jumpSpeed = 0.0f;
  float fallForceStartSpeed = 0.0f;
  float fallForceMultiplier = 0.0f;

  // Movement state.
  float currentHorizontalSpeed = 0.0f;
  float currentForwardSpeed = 0.0f;
  float currentClimbSpeed = 0.0f;
  moveState currentState = moveState::run;
  int climbDirection = 0;  // -1 wall on the left, 0 in front, 1 on the right
  Vec3 wallNormal = Vec3::up();
  float minWallNormal = 0.0f;
  float maxWallSlope = 0.0f;
  Ref<BuildingScript> currentBuilding;
  Vec3 buildingMovementSpeed;
  Vec3 climbVector = Vec3::up();
  Vec3 horizontalVector = Vec3::right();
  Vec3 forwardVector = Vec3::forward();

  // Size.
  float currentSize = 0.0f;  // animated towards targetSize
  float targetSize = 0.0f;
  float maxClimbSize = 15.0f;
  float maxGodSize = 30.0f;  // 0.1..100
  float climbSizeMultiplier = 0.0f;
  float jumpSizeMultiplier = 0.0f;
  float forwardSizeMultiplier = 0.0f;
  float horizontalSizeMultiplier = 0.0f;
  float collCheckSizeMultiplier = 0.0f;
  float _minSkyLineHeight = 2.5f;
  bool canDestruct = false;  // never reset: each level makes a new player
  Tween scaleTween;
  Tween toTween;
  bool isPunchMinigameStarted = false;
  bool isDead = false;

  void Reflect(FieldVisitor& v) override;
  // Hands the follower point and this player to the camera rig.
  void Awake() override;
  // Start-up: tuning component, starting size, axes, run state, ground mask, wall threshold.
  void Start() override;
  // The physics-step driver.
  void FixedUpdate() override;

  // World right, up and forward as the sideways, climb and forward axes.
  void ResetAxes();
  // All speeds to 0, the building's velocity too.
  void Stop();
  // Stop, and the body at rest.
  void StopRB();
  // The crash: animation, dead for the rest of the level, at rest.
  void Crash();
  // Play begins: the run animation (the state already is run).
  void StartRunning();
  // Forwards the punch to the animation driver.
  void Punch(float punchSliderPercentage);
  // 1 + (currentSize - 1) * w, with w clamped to 0..1.
  float GetSizeMultiplier(float sizeMultiplier) const;
  // Asks for a new size, reached over changeTime seconds: clamped to 0.5..maxGodSize, tweened,
  // the pull radius scaled, a grow or shrink effect shown.
  void SetSize(float size, float changeTime);

  // Climbing, jumping and landing: wall and ground ray tests and the state changes they make.
  bool CheckWall();
  void Climb();
  bool CheckJump();
  void Jump(Vec3 jumpDir, float jumpForce);
  void CheckUpBuildingJumpParticle();
  bool CheckGround();
  // How far the feet are above the "Ground" straight below them (the hit written to `hit`), or
  // infinity when the ground ray finds nothing.
  float FeetAboveGround(RaycastHit& hit) const;
  // The largest gap under the feet that still counts as standing, for the present size.
  float FootingGap() const;
  void Land();
  void WallJumpParticle();
  void recalculateAxes();

  // Contacts: a hittable object entering hits it (grow or crash); a destructive player blows
  // apart the building of a "Wall" it touches. Both start a pull scan.
  void OnTriggerEnter(Collider* other) override;
  void OnCollisionEnter(const Collision& collision) override;

  // The walk to the punch position at the level end.
  void GoToPunchPosition();
  // True once within 5 units of the punch position, the player's height left out.
  bool PunchPosCheck();
  // At the punch position: ready for the minigame, or lasered when too small.
  void SetPunchReady();

 private:
  void RunStep();
  void ClimbStep();
  void JumpStep();
  void PunchReadyStep();
  void GoToPunchStep();
  // Smooths the forward speed towards its size-scaled target.
  void SmoothForwardSpeed();
  // Smooths the sideways speed towards the steered, limited, size-scaled target.
  void SmoothHorizontalSpeed(float smoothness);
  void ApplyVelocity();
  // True once the climber has made no headway for a while: pinned in a corner of walls or under
  // something that overhangs, with the wall rays still finding a wall.
  bool ClimbStalled();
  // Off a wall the player cannot get up or along: away from it, falling, and no grabbing a
  // wall again for a moment (the wall is still within the rays' reach).
  void LetGoOfTheWall();
  Rigidbody& body() const;

  Vec3 climbFrom_;          // where the last climb step left the player
  Vec3 climbMove_;          // the move that step asked for, the building's carry left out
  float climbStalled_ = 0;  // seconds without headway
  float regrabWait_ = 0;    // seconds before a wall may be climbed again
};

}  // namespace cr
