#pragma once
// The base of the box, sphere and capsule colliders. A collider belongs to the nearest enabled
// Rigidbody on its own object or an ancestor (it moves with that body); with none it is static and
// follows its transform when the transform moves. Its size scales with the object's lossy scale.
// Enabling, disabling, activating and destroying add it to or take it out of the world.

#include <memory>

#include "platform/scene/Component.h"
#include "platform/base/Math.h"
#include "platform/physics/PhysicMaterial.h"

namespace cr {

class Rigidbody;
namespace physics {
struct ColliderState;
}

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere, Capsule };

  ~Collider() override;
  // The component as a collider, or null (its type record against the three shapes: no dynamic_cast).
  static Collider* Of(Component* c);

  // A trigger reports enter and exit instead of colliding.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool value);
  // Offset of the shape's centre in the object's local space (scaled with it).
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 value);
  // The shared material; never null (the default material when none is set).
  const std::shared_ptr<PhysicMaterial>& sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<PhysicMaterial> material);
  // The body this collider moves with, or null when it is static (or not in the world).
  Rigidbody* attachedRigidbody() const;
  Shape shape() const { return shape_; }

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  void OnEnable() override;
  void OnDisable() override;

  // The physics layer's bookkeeping.
  physics::ColliderState& state() const { return *state_; }

  // Unscaled dimensions as scene data gives them (the subclasses expose the ones they use).
  Vec3 boxSize() const { return size_; }
  float shapeRadius() const { return radius_; }
  float shapeHeight() const { return height_; }
  int shapeDirection() const { return direction_; }

 protected:
  explicit Collider(Shape shape);
  // A dimension changed: the world rebuilds the shape.
  void ShapeChanged();

  Vec3 size_{1.0f, 1.0f, 1.0f};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;  // capsule axis: 0 = x, 1 = y, 2 = z

 private:
  Shape shape_;
  bool isTrigger_ = false;
  Vec3 center_;
  std::shared_ptr<PhysicMaterial> material_;
  std::unique_ptr<physics::ColliderState> state_;
};

}  // namespace cr
