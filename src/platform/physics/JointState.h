#pragma once
// A joint between two bodies of a ragdoll, as defined and as built in Bullet.

#include <btBulletDynamicsCommon.h>

#include <memory>

#include "platform/base/Math.h"

namespace cr::physics {

struct BodyState;

struct JointDef {
  enum class Type { Fixed, Hinge, Cone };
  Type type = Type::Cone;
  Vec3 axis{1, 0, 0};  // in the child's local space: hinge axis, or the cone's twist axis
  float lowDegrees = -45.0f, highDegrees = 45.0f;  // hinge
  float swingDegrees = 30.0f, twistDegrees = 20.0f;  // cone
};

struct JointState {
  BodyState* parent = nullptr;
  BodyState* child = nullptr;
  JointDef def;
  std::unique_ptr<btTypedConstraint> constraint;
  // The joint's point in each body's own frame (which sits at its centre of mass).
  btVector3 pivotInParent{0, 0, 0};
  btVector3 pivotInChild{0, 0, 0};
  bool inBullet = false;
};

}  // namespace cr::physics
