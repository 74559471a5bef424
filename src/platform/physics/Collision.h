#pragma once
// What a collision callback receives. Pointers are valid during the callback only.

#include <array>

#include "platform/base/Math.h"

namespace cr {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
  Vec3 point;              // world position, between the two surfaces
  Vec3 normal;             // unit, from the other collider towards the receiving one
  float separation = 0.0f;  // negative while the surfaces overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  static constexpr int kMaxContacts = 4;

  Collider* collider = nullptr;    // the other collider
  GameObject* gameObject = nullptr;  // its object
  Rigidbody* rigidbody = nullptr;  // the other body, or null for a static collider
  Transform* transform = nullptr;  // the other body's transform, else the other collider's
  // Velocity of the other side minus this side's, taken before the step that brought them into
  // contact (so a box landing on the ground reports its falling speed, not its rest).
  Vec3 relativeVelocity;
  int contactCount = 0;
  std::array<ContactPoint, kMaxContacts> contacts{};

  const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

}  // namespace cr
