/*
 * Writes velocities straight into the rigidbody, from SetDirection at start and from FlipVehicle
 * on a hit, each call replacing the velocity the body had.
 */
#include "city/VehicleScript.h"

#include "core/Singleton.h"
#include "platform/base/Random.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"

namespace cr {

void VehicleScript::Reflect(FieldVisitor& v) {
  v.Field("rb", rb);
  v.Field("_speed", _speed);
  v.Field("jumpAmount", jumpAmount);
  v.Field("flipAvarage", flipAvarage);
  v.Field("flipDiversity", flipDiversity);
}

void VehicleScript::Start() { SetDirection(transform()->forward(), _speed); }

void VehicleScript::SetDirection(Vec3 newDirection, float speed) {
  Rigidbody& body = Need(rb.get(), "VehicleScript.rb");
  _speed = speed;
  body.SetVelocity(newDirection * speed);
  // Looking at the own position leaves the rotation as it is: a parked vehicle keeps its heading.
  transform()->LookAt(transform()->position() + body.velocity(), Vec3::up());
}

void VehicleScript::FlipVehicle(Vec3 hitDirection, float force) {
  Rigidbody& body = Need(rb.get(), "VehicleScript.rb");
  // A hit along (0, 0, 1) with force 10 and jumpAmount 0.5 gives (0, 5, 10).
  body.SetVelocity(hitDirection * force + Vec3{0, 1, 0} * force * jumpAmount);
  const float spin = Random::Range(0.0f, jumpAmount * force);
  const float flip = Random::Range(flipAvarage - flipDiversity, flipAvarage + flipDiversity);
  // The turn about z grows with the sideways part of the hit: with flipAvarage 3 and flipDiversity
  // 1, flip lies between 2 and 4, and a hit straight along z gives none.
  body.SetAngularVelocity({hitDirection.y * force, spin, -hitDirection.x * flip});
}

CR_COMPONENT(VehicleScript) { r.Method("FlipVehicle", &VehicleScript::FlipVehicle); }

}  // namespace cr
