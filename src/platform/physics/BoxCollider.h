#pragma once
// A box of `size` (edge lengths in the object's local space) around `center`.

#include "platform/physics/Collider.h"

namespace cr {

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  Vec3 size() const { return size_; }
  // Throws std::invalid_argument for a negative or non-finite size.
  void SetSize(Vec3 value);
  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
};

}  // namespace cr
