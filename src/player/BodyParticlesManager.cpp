#include "player/BodyParticlesManager.h"

#include <stdexcept>

#include "core/ObjectPooler.h"
#include "core/Singleton.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "player/PlayerMovement.h"

namespace cr {

void BodyParticlesManager::Reflect(FieldVisitor& v) {
  v.Field("emitPeriod", emitPeriod);
  v.Field("_effectType", _effectType);
  v.Field("_leftRaySource", _leftRaySource);
  v.Field("_leftRayTarget", _leftRayTarget);
  v.Field("currentParent", currentParent);
  v.Field("currentSide", currentSide);
}

void BodyParticlesManager::Validate() const {
  if (!(emitPeriod >= 0.0f && emitPeriod <= 0.2f)) throw std::invalid_argument("emitPeriod: expected 0..0.2");
}

void BodyParticlesManager::StartParticleOnSide(int side, Transform* parentTransform, bool /*scaled*/) {
  particleEmitter.Kill();
  currentSide = side;
  currentParent = parentTransform;
  ScheduleNext();
}

void BodyParticlesManager::StopEmit() { particleEmitter.Kill(); }

void BodyParticlesManager::ScheduleNext() {
  // Real seconds; tied to the player's object so the chain ends with it.
  particleEmitter = Tweens::DelayedCall(emitPeriod, [this] { CreateParticle(currentSide); }, true).SetLink(gameObject());
}

bool BodyParticlesManager::GetContactInfo(int /*contactSide*/, RaycastHit& hit) const {
  // One ray serves both sides: on right-hand walls the body is mirrored and carries the hand over.
  const Vec3 from = Need(_leftRaySource.get(), "BodyParticlesManager._leftRaySource").position();
  const Vec3 to = Need(_leftRayTarget.get(), "BodyParticlesManager._leftRayTarget").position();
  const Vec3 d = to - from;
  const float length = d.magnitude();
  if (length <= 0.0f) return false;
  const PlayerMovement& player = Need(PlayerMovement::Instance(), "PlayerMovement");
  return Physics::Raycast(from, d / length, length, hit, player.groundMask);
}

void BodyParticlesManager::CreateParticle(int side) {
  RaycastHit hit;
  if (GetContactInfo(side, hit) && hit.collider) {
    GameObject* effect = Need(ObjectPooler::Instance(), "ObjectPooler")
                             .SpawnFromPool(_effectType, hit.point, Quat::LookRotation(Vec3::forward(), hit.normal),
                                            currentParent.get());
    const float s = Need(PlayerMovement::Instance(), "PlayerMovement").currentSize;
    effect->transform()->SetLocalScale({s, s, s});
  }
  ScheduleNext();
}

CR_COMPONENT(BodyParticlesManager) { r.Method("StopEmit", &BodyParticlesManager::StopEmit); }

}  // namespace cr
