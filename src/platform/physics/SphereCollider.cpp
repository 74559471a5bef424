/*
 * Holds a sphere's radius to one rule, applied both when code sets it and when the component is
 * validated.
 */
#include "platform/physics/SphereCollider.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"

namespace cr {
namespace {
void CheckRadius(float r) {
  if (!std::isfinite(r) || r < 0) throw std::invalid_argument(fmt::format("radius {} must be finite and not negative", r));
}
}  // namespace

void SphereCollider::SetRadius(float value) {
  // Checked before the assignment: a throw leaves the old radius in place and ShapeChanged
  // uncalled. Zero passes.
  CheckRadius(value);
  radius_ = value;
  ShapeChanged();
}

void SphereCollider::Reflect(FieldVisitor& v) {
  Collider::Reflect(v);
  v.Field("radius", radius_);
}

void SphereCollider::Validate() const {
  Collider::Validate();
  CheckRadius(radius_);
}

CR_COMPONENT(SphereCollider) {}

}  // namespace cr
