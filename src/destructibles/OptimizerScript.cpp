#include "destructibles/OptimizerScript.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/data/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace cr {

namespace {

// The highest point of a collider in the world, from its shape, centre, rotation and scale.
float TopOf(const Collider& c) {
  const Transform& t = *c.transform();
  const Vec3 centre = t.TransformPoint(c.center());
  const Vec3 s = t.lossyScale();
  const Vec3 scale{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  const Quat r = t.rotation();
  const Vec3 axes[3] = {r * Vec3::right(), r * Vec3::up(), r * Vec3::forward()};
  switch (c.shape()) {
    case Collider::Shape::Box: {
      const Vec3 half = c.boxSize() * 0.5f;
      return centre.y + std::fabs(axes[0].y) * half.x * scale.x + std::fabs(axes[1].y) * half.y * scale.y +
             std::fabs(axes[2].y) * half.z * scale.z;
    }
    case Collider::Shape::Sphere:
      return centre.y + c.shapeRadius() * std::max({scale.x, scale.y, scale.z});
    case Collider::Shape::Capsule: {
      const int d = std::clamp(c.shapeDirection(), 0, 2);
      const float along = (&scale.x)[d];
      const float radius = c.shapeRadius() * std::max({scale.x, scale.y, scale.z});
      const float half = std::max(0.0f, c.shapeHeight() * 0.5f * along - radius);
      return centre.y + std::fabs(axes[d].y) * half + radius;
    }
  }
  return centre.y;
}

}  // namespace

void OptimizerScript::Reflect(FieldVisitor& v) { v.Field("_optimizationColliders", _optimizationColliders); }

// A collapse sends dozens of pieces through the top at once; the list keeps its room.
void OptimizerScript::Awake() { watched_.reserve(256); }

void OptimizerScript::SetOptimisation(bool isActive) {
  if (!isActive) Release();
  for (const Ref<Collider>& c : _optimizationColliders)
    if (Collider* collider = c.get()) collider->SetEnabled(isActive);
}

float OptimizerScript::Top() const {
  float top = std::numeric_limits<float>::lowest();
  for (const Ref<Collider>& c : _optimizationColliders)
    if (Collider* collider = c.get(); collider && collider->isTrigger() && collider->isActiveAndEnabled())
      top = std::max(top, TopOf(*collider));
  return top;
}

void OptimizerScript::OnTriggerEnter(Collider* other) {
  if (!other || other->gameObject()->tag() != "BrokenWall") return;
  // One still watched (shrinking, it may have left and dropped back in) goes through SwitchOff,
  // which gives it back its own size.
  const size_t index = Find(other);
  const bool watched = index < watched_.size();
  if (TopOf(*other) <= Top()) {
    if (watched) SwitchOff(index);
    else other->gameObject()->SetActive(false);
    return;
  }
  if (watched) return;
  watched_.push_back({Ref<Collider>(other), 0.0f, -1.0f, other->transform()->localScale()});
}

void OptimizerScript::OnTriggerExit(Collider* other) {
  // One that is shrinking goes on: its smaller bounds may well leave the top behind.
  if (const size_t i = Find(other); i < watched_.size() && watched_[i].shrunk < 0.0f) Forget(i);
}

size_t OptimizerScript::Find(const Collider* piece) const {
  size_t i = 0;
  while (i < watched_.size() && watched_[i].piece.get() != piece) ++i;
  return i;
}

void OptimizerScript::Forget(size_t index) {
  watched_[index] = watched_.back();
  watched_.pop_back();
}

void OptimizerScript::SwitchOff(size_t index) {
  Watched w = watched_[index];
  Forget(index);
  Collider* piece = w.piece.get();
  if (!piece) return;
  // Off at its own size: it is not brought back here, but whoever brings it back gets it whole.
  piece->transform()->SetLocalScale(w.scale);
  piece->gameObject()->SetActive(false);
}

void OptimizerScript::Release() {
  for (const Watched& w : watched_)
    if (Collider* piece = w.piece.get(); piece && w.shrunk >= 0.0f) piece->transform()->SetLocalScale(w.scale);
  watched_.clear();
}

void OptimizerScript::FixedUpdate() {
  if (watched_.empty()) return;
  const float top = Top();
  const float dt = Time::fixedDeltaTime;
  for (size_t i = watched_.size(); i-- > 0;) {
    Watched& w = watched_[i];
    Collider* piece = w.piece.get();
    if (!piece || !piece->gameObject()->activeInHierarchy()) {
      Forget(i);  // gone or switched off elsewhere: nothing to watch
      continue;
    }
    w.inside += dt;
    if (w.shrunk >= 0.0f) {
      w.shrunk += dt;
      if (w.shrunk >= kShrinkTime) {
        SwitchOff(i);
        continue;
      }
      piece->transform()->SetLocalScale(w.scale * (1.0f - w.shrunk / kShrinkTime));
      continue;
    }
    if (TopOf(*piece) <= top) {
      SwitchOff(i);
      continue;
    }
    const Rigidbody* body = piece->attachedRigidbody();
    const bool falling = body && body->velocity().y < -kNotFallingSpeed;
    if (w.inside >= kHeldAfter && !falling) w.shrunk = 0.0f;
  }
}

CR_COMPONENT(OptimizerScript) {}

}  // namespace cr
