#include "camera/FollowTarget.h"

#include "platform/scene/Registry.h"

namespace cr {

void FollowTarget::Reflect(FieldVisitor& v) {
  v.Field("targetTransform", targetTransform);
  v.Field("followSmoothness", followSmoothness);
  v.Field("hasOffset", hasOffset);
  v.Field("offset", offset);
}

void FollowTarget::Start() {
  Transform* target = targetTransform.get();
  if (!target) return;
  offset = hasOffset ? transform()->position() - target->position() : Vec3::zero();
}

void FollowTarget::Update() {
  Transform* target = targetTransform.get();
  if (!target) return;
  Vec3 goal = target->position() + offset;
  float t = Mathf::Clamp01(followSmoothness);
  if (t <= 0.0f) return;
  // A share of 1 lands exactly on the goal (pos + (goal - pos) can be off by a rounding step).
  transform()->SetPosition(t >= 1.0f ? goal : transform()->position() + (goal - transform()->position()) * t);
}

CR_COMPONENT(FollowTarget) {}

}  // namespace cr
