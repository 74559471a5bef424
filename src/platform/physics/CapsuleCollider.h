#pragma once
// A capsule along the local axis `direction` (0 = x, 1 = y, 2 = z): `height` is the whole length,
// caps included; a height below twice the radius makes a sphere.

#include "platform/physics/Collider.h"

namespace cr {

class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(Shape::Capsule) {}
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  // Throw std::invalid_argument for negative or non-finite values, or an axis outside 0..2.
  void SetRadius(float value);
  void SetHeight(float value);
  void SetDirection(int axis);
  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
};

}  // namespace cr
