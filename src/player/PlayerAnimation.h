#pragma once
// The player's animation driver. The controller reports its state changes here and the matching
// animator triggers fire; the body is mirrored for climbs on right-hand walls and turned every
// frame to face the wall being climbed or the way it moves. It also runs the final punch (the
// impact on the robot after a fixed latency, the camera's second view, the slow-motion curve of
// the time scale) and the crash (the fall, then the fail after a real-time delay).

#include "platform/kinds/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace cr {

class PlayerMovement;

class PlayerAnimation : public Component {
 public:
  Ref<PlayerMovement> playerMovement;
  Ref<Animator> animator;
  Ref<Transform> playerBody;
  Ref<Rigidbody> rb;
  float punchImpactLatency = 0.8f;
  bool isClimbing = false;
  bool isPunching = false;
  float xScale = 1.0f;

  void Reflect(FieldVisitor& v) override;
  // Takes the body's x scale, the first time only (later ones may be mirrored).
  void OnEnable() override;
  // Facing: the front wall while climbing it, else the way the body moves (kept while at rest).
  void Update() override;

  // Resets "climb", "land", "jump", "punchReady" and "punch".
  void ResetTriggers();
  // Starts the run animation when play begins.
  void StartRunning();
  // The fall, then GameManager's fail after failUiDelay real seconds.
  void SetCrash();
  // Ready to punch: no more turning, body unmirrored and facing forward.
  void SetPunchIdle();
  // The punch with the minigame's score (0..100) as its strength, the impact and the slow motion.
  void SetPunch(float punchSliderPercentage);
  // The climb, jump and landing triggers, each when the controller is in that state.
  void SetClimb();
  void SetJump();
  void SetRun();

  // The force the punch gives the robot for a score: minMaxMiniGameForce blended by score / 100.
  static float PunchForce(float punchSliderPercentage, Vec2 minMaxMiniGameForce);

 private:
  bool xScaleTaken_ = false;
  Animator& Anim() const;
  Transform& Body() const;
};

}  // namespace cr
