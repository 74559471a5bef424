#pragma once
// The main camera rig: moves its own object after every frame's updates. In street follow it
// trails the player at the offset it had when the player arrived, scaled by a smoothed measure of
// the player's size, and swings up over a very large player, tilting its view down onto it. In
// other follow (the level-end punch) it glides to a rig point and turns towards a look target.
// The camera proper hangs below the rig; a camera shake there moves on top of this pose.

#include "camera/CamState.h"
#include "core/Singleton.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Transform.h"

namespace cr {

class PlayerMovement;

class CamFollow : public Singleton<CamFollow> {
 public:
  Ref<Transform> _target;  // followed and looked at
  Ref<PlayerMovement> player;
  bool playerSet = false;  // idle until the first SetFollowObject
  CamState currentCamState = CamState::streetFollow;
  Vec3 targetHeadOffset;
  float _followSpeed = 6.0f;
  float rotateSpeed = 6.0f;  // degrees per frame in other follow
  float lookAtVal = 0.7f;    // 0..1
  Vec3 camRotationEuler;
  Ref<Transform> lerpTargetTransform;
  Ref<Transform> _camParemt;  // set to the rig's own transform when it starts
  Ref<Transform> _camAnchor;  // turned to face the look point; only its rotation is read
  Vec3 followOffset;
  Vec3 initialPosition;
  Vec3 followRatio;          // per axis: 0 stays at initialPosition, 1 follows fully
  float rotateRatio = 0.6f;  // 0..1
  Vec3 startPos;
  float sizeMultiplier = 0.0f;
  float sizeRatio = 1.0f;             // 0..2
  float sizeMultSmoothness = 0.15f;   // 0..1, per frame
  float maxReactedPlayerSize = 0.0f;
  float rotateUpStartSize = 10.0f;
  float rotateUpAngle = 80.0f;
  float rotateUpRotateRatio = 0.9f;

  void Reflect(FieldVisitor& v) override;
  // Points the city's camera shake at the scene's shake effect.
  void Awake() override;
  // Records the rig's start placement and street follow.
  void Start() override;
  // The driver: the current mode's step, once a player is set.
  void LateUpdate() override;

  // Makes the rig trail followTransform and react to the player's size; called by every new player.
  void SetFollowObject(Transform* followTransform, PlayerMovement* playerMovement);
  // Other follow: glide to newLerpTarget, look at newLookTarget + headOffset.
  void ChangeLerpTargetTransform(Transform* newLerpTarget, Transform* newLookTarget, Vec3 headOffset);
  // Back to the start placement, in street follow.
  void ResetPos();
  // One frame of street follow.
  void FollowOnStreet();
  // One frame of other follow.
  void FollowFunction();
};

}  // namespace cr
