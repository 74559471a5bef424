/*
 * Keeps a body's settings in plain fields and passes them on to its Bullet body. Most setters
 * check the value, store it and notify the registry of the world the state is in. While the state
 * is live, velocities are read from and written to Bullet; before that the fields stand in and
 * forces are held by the registry. OnEnable registers the state and OnDisable takes it out, so the
 * methods must also work without a world.
 */
#include "platform/physics/Rigidbody.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "platform/scene/GameObject.h"
#include "platform/base/Log.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/physics/BodyInterpolator.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace cr {
using physics::ToBt;
using physics::ToVec;

namespace {
// Zero is allowed. Setters call this before they store, so a throw leaves the old value in place.
void CheckAmount(const char* field, float v) {
  if (!std::isfinite(v) || v < 0) throw std::invalid_argument(fmt::format("{} {} must be finite and not negative", field, v));
}
}  // namespace

Rigidbody::Rigidbody() : state_(std::make_unique<physics::BodyState>(*this)) {}

// The state leaves the world (if it is still in one) before the rest of the body goes.
Rigidbody::~Rigidbody() { state_.reset(); }

// A mass of zero is a valid setting, but Bullet treats a zero mass as static; the floor keeps such
// a body movable while mass_ keeps the number given.
float Rigidbody::simulatedMass() const { return std::max(mass_, kMinimumMass); }

namespace {
// Without a world only the field changes.
void Changed(physics::BodyState& s) {
  if (s.world) s.world->registry.BodySettingsChanged(s);
}
}  // namespace

void Rigidbody::SetMass(float value) {
  CheckAmount("mass", value);
  mass_ = value;
  Changed(*state_);
}

void Rigidbody::SetDrag(float value) {
  CheckAmount("drag", value);
  drag_ = value;
  Changed(*state_);
}

void Rigidbody::SetAngularDrag(float value) {
  CheckAmount("angularDrag", value);
  angularDrag_ = value;
  Changed(*state_);
}

void Rigidbody::SetUseGravity(bool value) {
  if (value == useGravity_) return;
  useGravity_ = value;
  Changed(*state_);
}

void Rigidbody::SetIsKinematic(bool value) {
  // An unchanged value returns early, so callers such as the ragdoll puppet can repeat the call
  // without disturbing the body.
  if (value == isKinematic_) return;
  isKinematic_ = value;
  Changed(*state_);
}

void Rigidbody::SetCollisionGroup(uint32_t value) {
  if (value == collisionGroup_) return;
  collisionGroup_ = value;
  // Pairs already found keep their old verdict: let the broadphase find them again.
  if (state_->world && state_->inBullet) state_->world->registry.RefreshPairs(*state_);
}

void Rigidbody::SetSleepDelay(float seconds) {
  CheckAmount("sleepDelay", seconds);
  sleepDelay_ = seconds;
}

void Rigidbody::SetFreezeRotation(bool value) {
  if (value == freezeRotation_) return;
  freezeRotation_ = value;
  Changed(*state_);
}

Vec3 Rigidbody::velocity() const {
  // A step changes the velocity inside Bullet, so a live body is asked there; the field holds the
  // last value set through this class.
  return state_->Live() ? ToVec(state_->body->getLinearVelocity()) : velocity_;
}

Vec3 Rigidbody::angularVelocity() const {
  return state_->Live() ? ToVec(state_->body->getAngularVelocity()) : angularVelocity_;
}

namespace {
// A bad number never reaches Bullet: it is reported once and the body stops where it is.
void Reject(Rigidbody& rb, physics::BodyState& s, const char* what, Vec3 value) {
  if (s.world) {
    s.world->registry.ReportNonFinite(s, what, value);
    s.world->registry.ResetToRest(s);
    return;
  }
  // Without a registry to report to, the flag in the state limits the log to the first bad value.
  if (!s.reportedNonFinite) {
    s.reportedNonFinite = true;
    Log::Error("Rigidbody on \"{}\": non-finite {} ({}, {}, {}); the body is reset to rest", rb.gameObject()->Path(), what,
               value.x, value.y, value.z);
  }
}
}  // namespace

void Rigidbody::SetVelocity(Vec3 value) {
  // Tested before the kinematic return, so a bad value is reported for kinematic bodies too. Both
  // velocities are cleared, to match a body at rest.
  if (!value.IsFinite()) {
    Reject(*this, *state_, "velocity", value);
    velocity_ = angularVelocity_ = Vec3::zero();
    return;
  }
  if (isKinematic_) return;  // a kinematic body moves with its transform only
  velocity_ = value;
  if (state_->Live()) {
    state_->body->setLinearVelocity(ToBt(value));
    // Setting a velocity does not wake a sleeping Bullet body, which would then stay where it is.
    state_->body->activate(true);
  }
}

// In radians per second about the world axes, with the same order of checks as SetVelocity.
void Rigidbody::SetAngularVelocity(Vec3 value) {
  if (!value.IsFinite()) {
    Reject(*this, *state_, "angular velocity", value);
    velocity_ = angularVelocity_ = Vec3::zero();
    return;
  }
  if (isKinematic_) return;
  angularVelocity_ = value;
  if (state_->Live()) {
    state_->body->setAngularVelocity(ToBt(value));
    state_->body->activate(true);
  }
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!force.IsFinite()) {
    Reject(*this, *state_, "force", force);
    return;
  }
  // With no world there is nothing to hold the force, so it is dropped.
  if (isKinematic_ || !state_->world) return;
  if (!state_->Live()) {
    // Created or enabled this frame: the body is not in Bullet yet, the force waits for it.
    state_->world->registry.HoldForce(*state_, force, static_cast<int>(mode), false);
    return;
  }
  btRigidBody& b = *state_->body;
  btVector3 f = ToBt(force);
  // For a body of mass 2, a step of 0.02 and a value of 10, the speed gained is 0.1 with Force,
  // 0.2 with Acceleration, 5 with Impulse and 10 with VelocityChange. The first two build up until
  // the step; the last two act at once.
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(f); break;
    case ForceMode::Acceleration: b.applyCentralForce(f * simulatedMass()); break;
    case ForceMode::Impulse: b.applyCentralImpulse(f); break;
    // setLinearVelocity does not apply the linear factor, so it is multiplied in here; an axis
    // locked with factor 0 gains nothing.
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + f * b.getLinearFactor()); break;
  }
  b.activate(true);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!torque.IsFinite()) {
    Reject(*this, *state_, "torque", torque);
    return;
  }
  if (isKinematic_ || !state_->world) return;
  if (!state_->Live()) {
    // The last argument tells the registry that this is a torque and not a force.
    state_->world->registry.HoldForce(*state_, torque, static_cast<int>(mode), true);
    return;
  }
  btRigidBody& b = *state_->body;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b.applyTorque(t); break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: R · I · Rᵀ · α.
      const btMatrix3x3& r = b.getWorldTransform().getBasis();
      // Bullet gives the local inertia as a diagonal in body axes, so the vector is turned into
      // those axes, scaled and turned back. Unrotated, with inertia (1, 2, 4), an acceleration of
      // (0, 3, 0) needs a torque of (0, 6, 0).
      b.applyTorque(r * (b.getLocalInertia() * (r.transpose() * t)));
      break;
    }
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t * b.getAngularFactor()); break;
  }
  b.activate(true);
}

// The push fades linearly with distance and points away from a centre lowered by upwardsModifier,
// which adds lift. With strength 100, radius 10, modifier 3 and a body 4 to the side, the size is
// 100 * (1 - 0.4) = 60 and the direction (0.8, 0.6), so 48 sideways and 36 up.
void Rigidbody::AddExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
  if (!std::isfinite(strength) || !centre.IsFinite() || !std::isfinite(radius) || !std::isfinite(upwardsModifier)) {
    Reject(*this, *state_, "explosion", centre);
    return;
  }
  // Written as a negated test, it also keeps a zero radius out of the division below.
  if (isKinematic_ || !state_->world || !(radius > 0.0f)) return;
  // From the centre of mass; before the body is in Bullet, from its object.
  Vec3 at = state_->Live() ? ToVec(state_->body->getWorldTransform().getOrigin()) : transform()->position();
  float distance = Vec3::Distance(at, centre);
  if (distance >= radius) return;
  Vec3 dir = (at - (centre - Vec3::up() * upwardsModifier)).normalized();
  // A body exactly at the lowered centre has no direction of its own and goes straight up.
  if (dir == Vec3::zero()) dir = Vec3::up();
  AddForce(dir * (strength * (1.0f - distance / radius)), mode);
}

// A body that is not in Bullet counts as sleeping.
bool Rigidbody::IsSleeping() const { return !state_->inBullet || !state_->body->isActive(); }

void Rigidbody::Sleep() {
  if (!state_->inBullet || isKinematic_) return;
  // The motion is cleared first, so that a later wake-up does not resume it.
  state_->body->setLinearVelocity(btVector3(0, 0, 0));
  state_->body->setAngularVelocity(btVector3(0, 0, 0));
  state_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (state_->inBullet) state_->body->activate(true);
}

void Rigidbody::Reflect(FieldVisitor& v) {
  v.Field("mass", mass_);
  v.Field("drag", drag_);
  v.Field("angularDrag", angularDrag_);
  v.Field("useGravity", useGravity_);
  v.Field("isKinematic", isKinematic_);
  v.Field("freezeRotation", freezeRotation_);
  v.Field("interpolation", interpolation_);
}

// Reflect hands out the fields themselves, so values can arrive without passing the setters; the
// same limits are checked here.
void Rigidbody::Validate() const {
  CheckAmount("mass", mass_);
  CheckAmount("drag", drag_);
  CheckAmount("angularDrag", angularDrag_);
}

void Rigidbody::OnEnable() {
  // Registering does not make the body live at once, which is why AddForce and AddTorque can hold
  // their input.
  scene()->physics().impl().registry.RegisterBody(*state_);
  if (interpolation_ == RigidbodyInterpolation::Interpolate) BodyInterpolator::Add(*this);
}

void Rigidbody::OnDisable() {
  BodyInterpolator::Remove(*this);
  // The world is null if the state has already left it.
  if (state_->world) state_->world->registry.UnregisterBody(*state_);
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation value) {
  if (interpolation_ == value) return;
  interpolation_ = value;
  // A disabled body only stores the choice; OnEnable acts on it.
  if (!isActiveAndEnabled()) return;
  if (value == RigidbodyInterpolation::Interpolate) BodyInterpolator::Add(*this);
  else BodyInterpolator::Remove(*this);
}

CR_COMPONENT(Rigidbody) {}

}  // namespace cr
