/*
 * Keeps a collider's settings and passes each change on to the physics registry. Setters store the
 * value and call ShapeChanged, which reaches the registry through the world pointer in the shared
 * state record. While that pointer is null, a change is only stored. OnEnable registers the state;
 * OnDisable takes it out again.
 */
#include "platform/physics/Collider.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/scene/GameObject.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace cr {

Collider::Collider(Shape shape) : shape_(shape), state_(std::make_unique<physics::ColliderState>(*this)) {}

// The state leaves the world (if it is still in one) before the rest of the collider goes.
Collider::~Collider() { state_.reset(); }

Collider* Collider::Of(Component* c) {
  // Asked of every component a body's walk meets: the three type records are looked up once.
  static const ComponentType* const kinds[3] = {&TypeOf<BoxCollider>(), &TypeOf<SphereCollider>(),
                                                &TypeOf<CapsuleCollider>()};
  const ComponentType* t = &c->type();
  // The match is on the exact type record, which is what lets the cast go without a run-time
  // check.
  if (t == kinds[0] || t == kinds[1] || t == kinds[2]) return static_cast<Collider*>(c);
  return nullptr;
}

void Collider::SetIsTrigger(bool value) {
  if (value == isTrigger_) return;
  isTrigger_ = value;
  ShapeChanged();
}

void Collider::SetCenter(Vec3 value) {
  // Checked before the store, so a throw leaves the old centre and the world as they were.
  if (!value.IsFinite())
    throw std::invalid_argument(fmt::format("center ({}, {}, {}) must be finite", value.x, value.y, value.z));
  center_ = value;
  ShapeChanged();
}

const std::shared_ptr<PhysicMaterial>& Collider::sharedMaterial() const {
  return material_ ? material_ : PhysicMaterial::Default();
}

void Collider::SetSharedMaterial(std::shared_ptr<PhysicMaterial> material) {
  material_ = std::move(material);
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  // Once attached, the recorded owner answers, not the hierarchy; no owner means static. The walk
  // below passes over disabled bodies: with one on the parent and an enabled one on the
  // grandparent, it returns the grandparent's.
  if (state_->attached) return state_->owner ? state_->owner->rb : nullptr;
  // Not in the world yet: the body it will join.
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

void Collider::Reflect(FieldVisitor& v) {
  v.Field("isTrigger", isTrigger_);
  v.Field("material", material_);
  v.Field("center", center_);
}

// Repeats SetCenter's check, because Reflect hands out center_ itself and so bypasses the setter.
void Collider::Validate() const {
  if (!center_.IsFinite())
    throw std::invalid_argument(fmt::format("center ({}, {}, {}) must be finite", center_.x, center_.y, center_.z));
}

void Collider::OnEnable() { scene()->physics().impl().registry.RegisterCollider(*state_); }

void Collider::OnDisable() {
  // Uses the world recorded in the state, not the scene's, so a collider that is not registered
  // does nothing here.
  if (state_->world) state_->world->registry.UnregisterCollider(*state_);
}

void Collider::ShapeChanged() {
  if (state_->world) state_->world->registry.ColliderChanged(*state_);
}

}  // namespace cr
