#pragma once
// The enemy robot at the street's end: an animated character over a ragdoll puppet. It stands
// kinematic until the punch lands; then the puppet goes limp and a force pushes it for
// forceDuration real seconds (isHit afterwards), and every building wall it flies into is blown
// apart with a force that grows with its speed. It also carries the camera's punch rig points.

#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/RagdollPuppet.h"
#include "platform/physics/Rigidbody.h"
#include "platform/kinds/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"
#include "platform/time/Tween.h"

namespace cr {

class Robot : public Component {
 public:
  Ref<Transform> CamRig1;
  Ref<Transform> CamRig2;
  Ref<Transform> robotBody;
  Vec3 headOffset;
  Ref<Transform> robotHead;
  std::vector<Ref<Transform>> transformsToCheckAtLevelEnd;
  std::shared_ptr<PhysicMaterial> characterMat;
  float forceDuration = 5.0f;  // 0..100
  Ref<Rigidbody> hitRb;
  float hitForce = 0.0f;
  Vec3 hitDir;
  Ref<Animator> robotAnimator;
  Ref<RagdollPuppet> puppet;
  bool isHit = false;

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  // Animator and puppet found, the puppet kinematic, its colliders given characterMat, headOffset.
  void Awake() override;
  // A "Wall" contact blows its building apart.
  void OnCollisionEnter(const Collision& collision) override;

  // Trigger "Laser".
  void ActivateRobotLaser();
  // Trigger "Punch".
  void ActivateRobotPunch();
  // The punch: ragdoll on, pushed by normalise(hitDir) * newHitForce on every physics step for
  // forceDuration real seconds, then isHit.
  void AddForceForDuration(float newHitForce);
  // The same with hitForce, pushed once per frame.
  void AddForceForDuration();
  // One impulse of normalise(hitDir) * hitForce, the mode left as it is.
  void PunchRobot();
  void SetDirectionAndForce(Vec3 newHitDir, float newHitForce);

 private:
  // Ragdoll free: no pull to the animation, its own parts collide.
  void Release(bool simulate);
  Rigidbody& HitBody() const;
};

}  // namespace cr
