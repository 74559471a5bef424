#include "camera/CamFollow.h"

#include <cmath>

#include "city/CityLinks.h"
#include "platform/kinds/CameraShake.h"
#include "platform/scene/Registry.h"
#include "platform/time/Time.h"
#include "player/PlayerMovement.h"

namespace cr {

void CamFollow::Reflect(FieldVisitor& v) {
  v.Field("_target", _target);
  v.Field("player", player);
  v.Field("playerSet", playerSet);
  v.Field("currentCamState", currentCamState);
  v.Field("targetHeadOffset", targetHeadOffset);
  v.Field("_followSpeed", _followSpeed);
  v.Field("rotateSpeed", rotateSpeed);
  v.Field("lookAtVal", lookAtVal);
  v.Field("camRotationEuler", camRotationEuler);
  v.Field("lerpTargetTransform", lerpTargetTransform);
  v.Field("_camParemt", _camParemt);
  v.Field("_camAnchor", _camAnchor);
  v.Field("followOffset", followOffset);
  v.Field("initialPosition", initialPosition);
  v.Field("followRatio", followRatio);
  v.Field("rotateRatio", rotateRatio);
  v.Field("startPos", startPos);
  v.Field("sizeMultiplier", sizeMultiplier);
  v.Field("sizeRatio", sizeRatio);
  v.Field("sizeMultSmoothness", sizeMultSmoothness);
  v.Field("maxReactedPlayerSize", maxReactedPlayerSize);
  v.Field("rotateUpStartSize", rotateUpStartSize);
  v.Field("rotateUpAngle", rotateUpAngle);
  v.Field("rotateUpRotateRatio", rotateUpRotateRatio);
}

void CamFollow::Awake() {
  // Found at each shake: the effect sits on the camera below the rig and shakes on top of its pose.
  CityLinks::shakeCamera = [](float magnitude, float roughness, float fadeIn, float fadeOut) {
    Need(CameraShake::Instance(), "CameraShake").ShakeOnce(magnitude, roughness, fadeIn, fadeOut);
  };
}

void CamFollow::Start() {
  _camParemt = transform();
  startPos = transform()->position();
  currentCamState = CamState::streetFollow;
}

void CamFollow::SetFollowObject(Transform* followTransform, PlayerMovement* playerMovement) {
  ResetPos();
  _target = followTransform;
  player = playerMovement;
  playerSet = true;
  // A player without a follow point leaves the rig where it is (the driver holds still).
  if (followTransform) followOffset = followTransform->position() - transform()->position();
  initialPosition = transform()->position();
  if (playerMovement) sizeMultiplier = playerMovement->currentSize * 0.5f + 0.5f;
}

void CamFollow::ChangeLerpTargetTransform(Transform* newLerpTarget, Transform* newLookTarget, Vec3 headOffset) {
  lerpTargetTransform = newLerpTarget;
  camRotationEuler = Need(newLerpTarget, "CamFollow rig point").eulerAngles();
  _target = newLookTarget;
  targetHeadOffset = headOffset;
  currentCamState = CamState::otherFollow;
}

void CamFollow::ResetPos() {
  transform()->SetPosition(startPos);
  currentCamState = CamState::streetFollow;
}

void CamFollow::LateUpdate() {
  if (!playerSet) return;
  switch (currentCamState) {
    case CamState::streetFollow:
      // A follow point or player gone with its level: hold still until the next one is set.
      if (_target && player) FollowOnStreet();
      break;
    case CamState::otherFollow:
      // A rig point or look target gone with its object: hold still.
      if (lerpTargetTransform && _target) FollowFunction();
      break;
  }
}

void CamFollow::FollowOnStreet() {
  const Vec3 target = _target->position();
  const float size = player->currentSize;
  const float reacted = Mathf::Clamp((size - 2.0f) * sizeRatio + 2.0f, 0.0f, maxReactedPlayerSize);
  // Per frame, not per second: the rate follows the frame rate the game asks for.
  sizeMultiplier = Mathf::Lerp(sizeMultiplier, reacted * 0.5f + 0.5f, sizeMultSmoothness);

  Vec3 o = followOffset;
  float viewRatio = rotateRatio;
  if (sizeMultiplier > rotateUpStartSize) {
    const float s = Mathf::Clamp01((sizeMultiplier - rotateUpStartSize) /
                                   (maxReactedPlayerSize + 0.5f - rotateUpStartSize));
    const float a = rotateUpAngle * s * kDeg2Rad;
    // About world x: lifts a rig that looks ahead and down over its target.
    o = {followOffset.x, followOffset.y * std::cos(a) - followOffset.z * std::sin(a),
         followOffset.y * std::sin(a) + followOffset.z * std::cos(a)};
    viewRatio = Mathf::Lerp(rotateRatio, rotateUpRotateRatio, s);
  }

  // A fixed blend between where play began and the desired point, per axis.
  const Vec3 d = target - o * sizeMultiplier;
  const Vec3 p{Mathf::Lerp(initialPosition.x, d.x, followRatio.x), Mathf::Lerp(initialPosition.y, d.y, followRatio.y),
               Mathf::Lerp(initialPosition.z, d.z, followRatio.z)};
  Transform* t = transform();
  t->SetPosition(p);

  const Vec3 ahead = p + Vec3{0.0f, 0.0f, followOffset.magnitude() * sizeMultiplier};
  const Vec3 over = target + Vec3{0.0f, 3.0f * sizeMultiplier, 0.0f};
  t->LookAt(ahead + (over - ahead) * Mathf::Clamp01(viewRatio), Vec3::up());
}

void CamFollow::FollowFunction() {
  Transform& rig = Need(_camParemt.get(), "CamFollow._camParemt");
  Transform& anchor = Need(_camAnchor.get(), "CamFollow._camAnchor");
  // Scaled time: the glide slows down with the punch's slow motion.
  const float g = Mathf::Clamp01(Time::deltaTime * _followSpeed * 0.5f);
  rig.SetPosition(Vec3::Lerp(rig.position(), lerpTargetTransform->position(), g));
  rig.SetRotation(Quat::Lerp(rig.rotation(), lerpTargetTransform->rotation(), g));

  anchor.LookAt(_target->position() + targetHeadOffset, Vec3::up());
  const Quat q = Quat::Lerp(Quat::Euler(camRotationEuler), anchor.rotation(), lookAtVal);
  const Vec3 rigEuler = rig.eulerAngles();
  const Quat heading = Quat::Euler(rigEuler.x, q.eulerAngles().y, rigEuler.z);
  // One bounded turn per frame, whatever the frame time.
  rig.SetRotation(Quat::RotateTowards(rig.rotation(), heading, rotateSpeed));
}

CR_COMPONENT(CamFollow) {}

}  // namespace cr
