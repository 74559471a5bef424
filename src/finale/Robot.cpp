#include "finale/Robot.h"

#include <stdexcept>

#include "city/BuildingScript.h"
#include "core/Singleton.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "player/GameControl.h"

namespace cr {

void Robot::Reflect(FieldVisitor& v) {
  v.Field("CamRig1", CamRig1);
  v.Field("CamRig2", CamRig2);
  v.Field("robotBody", robotBody);
  v.Field("headOffset", headOffset);
  v.Field("robotHead", robotHead);
  v.Field("transformsToCheckAtLevelEnd", transformsToCheckAtLevelEnd);
  v.Field("characterMat", characterMat);
  v.Field("forceDuration", forceDuration);
  v.Field("hitRb", hitRb);
  v.Field("hitForce", hitForce);
  v.Field("hitDir", hitDir);
  v.Field("isHit", isHit);
}

void Robot::Validate() const {
  if (!(forceDuration >= 0.0f && forceDuration <= 100.0f)) throw std::invalid_argument("forceDuration: expected 0..100");
}

void Robot::Awake() {
  robotAnimator = GetComponentInChildren<Animator>();
  puppet = GetComponentInChildren<RagdollPuppet>();
  if (RagdollPuppet* p = puppet.get()) {
    p->SetMode(PuppetMode::Kinematic);
    if (characterMat)
      for (Collider* c : p->GetComponentsInChildren<Collider>()) c->SetSharedMaterial(characterMat);
  }
  if (robotHead && robotBody) headOffset = robotHead->position() - robotBody->position();
}

void Robot::ActivateRobotLaser() { Need(robotAnimator.get(), "Robot.robotAnimator").SetTrigger("Laser"); }

void Robot::ActivateRobotPunch() { Need(robotAnimator.get(), "Robot.robotAnimator").SetTrigger("Punch"); }

Rigidbody& Robot::HitBody() const { return Need(hitRb.get(), "Robot.hitRb"); }

void Robot::Release(bool simulate) {
  RagdollPuppet& p = Need(puppet.get(), "Robot.puppet");
  if (simulate) p.SetMode(PuppetMode::Active);
  p.SetPinWeight(0.0f);
  p.SetInternalCollisions(true);
}

void Robot::AddForceForDuration(float newHitForce) {
  Release(true);
  // Real seconds on the physics step: the push lasts forceDuration whatever the slow motion,
  // one push per step.
  Tweens::DelayedCall(forceDuration, [this] { isHit = true; }, true)
      .SetUpdate(UpdateType::Fixed, true)
      .OnUpdate([this, newHitForce] { HitBody().AddForce(hitDir.normalized() * newHitForce); })
      .SetLink(gameObject());
}

void Robot::AddForceForDuration() {
  Release(true);
  Tweens::DelayedCall(forceDuration, [this] { isHit = true; }, true)
      .OnUpdate([this] { HitBody().AddForce(hitDir.normalized() * hitForce); })
      .SetLink(gameObject());
}

void Robot::PunchRobot() {
  Release(false);
  HitBody().AddForce(hitDir.normalized() * hitForce, ForceMode::Impulse);
}

void Robot::SetDirectionAndForce(Vec3 newHitDir, float newHitForce) {
  hitDir = newHitDir;
  hitForce = newHitForce;
}

void Robot::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Wall")) return;
  BuildingScript& building =
      Need(collision.gameObject->GetComponentInParent<BuildingScript>(), "a BuildingScript above the wall");
  const GameControl& g = Need(GameControl::I(), "GameControl");
  building.DestroyBuilding(transform()->position(), HitBody().velocity().magnitude() * g.buildingDestroyExplosionForceRobot,
                           g.buildingDestroyExplosionRadiusRobot);
}

CR_COMPONENT(Robot) {
  r.Method("ActivateRobotLaser", &Robot::ActivateRobotLaser);
  r.Method("ActivateRobotPunch", &Robot::ActivateRobotPunch);
  r.Method("AddForceForDuration", static_cast<void (Robot::*)(float)>(&Robot::AddForceForDuration));
  r.Method("AddForceForDuration", static_cast<void (Robot::*)()>(&Robot::AddForceForDuration));
  r.Method("PunchRobot", &Robot::PunchRobot);
  r.Method("SetDirectionAndForce", &Robot::SetDirectionAndForce);
}

}  // namespace cr
