#pragma once
// A vehicle of the traffic: drives at a constant velocity set once, then moves only under physics.
// A hit can throw it into a jump and spin (FlipVehicle, wired to its hittable object's hit event).

#include "platform/base/Math.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

namespace cr {

class VehicleScript : public Component {
 public:
  Ref<Rigidbody> rb;
  float _speed = 0.0f;
  float jumpAmount = 0.0f;
  float flipAvarage = 0.0f;
  float flipDiversity = 0.0f;

  void Reflect(FieldVisitor& v) override;
  // Drives along the vehicle's own forward axis at _speed.
  void Start() override;

  // Sets the body's velocity to newDirection x speed and turns the vehicle along it (a zero
  // velocity keeps the orientation).
  void SetDirection(Vec3 newDirection, float speed);
  // Throws the vehicle along hitDirection with an upward jump and a random spin.
  void FlipVehicle(Vec3 hitDirection, float force);
};

}  // namespace cr
