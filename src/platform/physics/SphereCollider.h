#pragma once
// A sphere of `radius` around `center`; under uneven scale the largest axis scale counts.

#include "platform/physics/Collider.h"

namespace cr {

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(Shape::Sphere) {}
  float radius() const { return radius_; }
  // Throws std::invalid_argument for a negative or non-finite radius.
  void SetRadius(float value);
  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
};

}  // namespace cr
