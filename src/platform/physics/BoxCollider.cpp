/*
 * Checks box edge lengths both when they are set and when Validate runs, because Reflect hands
 * size_ to the visitor without a check.
 */
#include "platform/physics/BoxCollider.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"

namespace cr {
namespace {
void CheckSize(Vec3 s) {
  // Zero edges pass; NaN needs the finite test, since it is never below 0.
  if (!s.IsFinite() || s.x < 0 || s.y < 0 || s.z < 0)
    throw std::invalid_argument(fmt::format("size ({}, {}, {}) must be finite and not negative", s.x, s.y, s.z));
}
}  // namespace

void BoxCollider::SetSize(Vec3 value) {
  CheckSize(value);
  size_ = value;
  ShapeChanged();
}

void BoxCollider::Reflect(FieldVisitor& v) {
  Collider::Reflect(v);
  v.Field("size", size_);
}

void BoxCollider::Validate() const {
  Collider::Validate();
  CheckSize(size_);
}

CR_COMPONENT(BoxCollider) {}

}  // namespace cr
