/*
 * Checks each capsule value before storing it and reporting a shape change, so a rejected value
 * leaves the collider as it was, and repeats the checks in Validate because Reflect passes the
 * fields to the visitor unchecked.
 */
#include "platform/physics/CapsuleCollider.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"

namespace cr {
namespace {
void CheckLength(const char* field, float v) {
  if (!std::isfinite(v) || v < 0)
    throw std::invalid_argument(fmt::format("{} {} must be finite and not negative", field, v));
}
void CheckAxis(int axis) {
  if (axis < 0 || axis > 2) throw std::invalid_argument(fmt::format("direction {} must be 0 (x), 1 (y) or 2 (z)", axis));
}
}  // namespace

void CapsuleCollider::SetRadius(float value) {
  CheckLength("radius", value);
  radius_ = value;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
  // Height is not compared with the radius: radius 0.5 with height 0.4 is accepted.
  CheckLength("height", value);
  height_ = value;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  CheckAxis(axis);
  direction_ = axis;
  ShapeChanged();
}

void CapsuleCollider::Reflect(FieldVisitor& v) {
  Collider::Reflect(v);
  v.Field("radius", radius_);
  v.Field("height", height_);
  v.Field("direction", direction_);
}

void CapsuleCollider::Validate() const {
  Collider::Validate();
  CheckLength("radius", radius_);
  CheckLength("height", height_);
  // An axis of 3 throws here too, however it got into the field.
  CheckAxis(direction_);
}

CR_COMPONENT(CapsuleCollider) {}

}  // namespace cr
