#pragma once
// A simulated body. Dynamic bodies move under gravity, forces and contacts and write their pose back
// to the transform after every step; kinematic bodies follow their transform and ignore forces. The
// body's colliders are those of its own object and of descendants without a body of their own; its
// centre of mass is the object's origin. Bodies at rest fall asleep and wake when touched or pushed.

#include <cstdint>
#include <memory>

#include "platform/scene/Component.h"
#include "platform/base/Math.h"
#include "platform/data/Reflect.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

namespace physics {
struct BodyState;
class BodyRegistry;
}

enum class ForceMode {
  Force,          // continuous, in newtons: acts over the next step
  Acceleration,   // continuous, ignores mass
  Impulse,        // at once, in newton-seconds
  VelocityChange  // at once, ignores mass
};

// Interpolate: each frame the transform shows the pose between the last two physics steps, so
// motion looks smooth whatever the frame rate (BodyInterpolator.h).
CR_ENUM(RigidbodyInterpolation, None, Interpolate)

class Rigidbody final : public Component {
 public:
  // The solver never sees a lighter body: masses down to 1e-12 come from scene data (hit objects
  // are made "weightless"), and such ratios make contacts explode. mass() still reads what was set.
  static constexpr float kMinimumMass = 1e-3f;

  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  // The mass the solver uses: mass() raised to kMinimumMass.
  float simulatedMass() const;
  // Throw std::invalid_argument for negative or non-finite values.
  void SetMass(float value);
  float drag() const { return drag_; }
  void SetDrag(float value);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float value);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool value);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool value);
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool value);
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation value);
  // Bodies in two different non-zero groups pass through each other; 0 (the default) is in no
  // group and meets what its layers meet. Not scene data: set by code, kept while the body lives.
  uint32_t collisionGroup() const { return collisionGroup_; }
  void SetCollisionGroup(uint32_t value);
  // Seconds a dynamic body must stay below the sleeping speeds before it sleeps; 0 (the default)
  // is the world's own delay of 2 s, and only a shorter one changes anything. Code only, not scene
  // data. Throws std::invalid_argument for negative or non-finite values.
  float sleepDelay() const { return sleepDelay_; }
  void SetSleepDelay(float seconds);

  // World velocity in units per second; for a kinematic body, the speed it is being moved at.
  Vec3 velocity() const;
  // A non-finite value is logged once per body and leaves the body at rest.
  void SetVelocity(Vec3 value);
  // World angular velocity in radians per second.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 value);

  // Ignored by kinematic bodies. Non-finite input is logged once per body and leaves it at rest.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  // Pushes away from `centre`, along (body − (centre − up × upwardsModifier)), with
  // strength × (1 − distance / radius): full at the centre, zero at and beyond the radius.
  void AddExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  void OnEnable() override;
  void OnDisable() override;

  physics::BodyState& state() const { return *state_; }

 private:
  friend struct physics::BodyState;
  friend struct PhysicsWorld::Impl;
  friend class physics::BodyRegistry;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool freezeRotation_ = false;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  uint32_t collisionGroup_ = 0;
  float sleepDelay_ = 0.0f;
  // Kept while the body is out of the world, handed to it when it comes back.
  Vec3 velocity_;
  Vec3 angularVelocity_;
  std::unique_ptr<physics::BodyState> state_;
};

}  // namespace cr
