#pragma once
// Makes its object trail another transform every frame: onto it, or at the offset it had when
// it started. The step is a fixed share of the remaining distance per frame, not scaled by time.

#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace cr {

class FollowTarget : public Component {
 public:
  Ref<Transform> targetTransform;  // none: the follower does nothing
  float followSmoothness = 0.0f;   // share of the remaining distance per frame, clamped to 0..1
  bool hasOffset = false;          // keep the starting offset, else move onto the target
  Vec3 offset;                     // world space

  void Reflect(FieldVisitor& v) override;
  // Takes the offset, once.
  void Start() override;
  // Moves towards the target position plus the offset.
  void Update() override;
};

}  // namespace cr
