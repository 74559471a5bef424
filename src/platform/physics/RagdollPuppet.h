#pragma once
// A ragdoll over an animated skeleton. Each bone of the list gets a Rigidbody and a collider (made
// here unless the bone object already has them) and a joint to its parent bone. In Kinematic mode
// the bodies follow the animated bones; in Active mode they are simulated and the bones follow the
// bodies, while the pin weight pulls each body towards the pose the animation gives its bone
// (0: free ragdoll, 1: as animated). Contacts of every part are also reported to this component's
// object, so a robot hears about its arms hitting a wall.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/base/Math.h"
#include "platform/scene/Object.h"
#include "platform/data/Reflect.h"

namespace cr {

class Collider;
class Rigidbody;
class Transform;
namespace physics {
struct JointState;
}

CR_ENUM(PuppetMode, Active, Kinematic)
// Existing: use the colliders already on the bone object.
CR_ENUM(RagdollShape, Existing, Box, Sphere, Capsule)
// Cone: ball joint with a swing cone and a twist range; Hinge: one axis with limits.
CR_ENUM(RagdollJoint, Fixed, Hinge, Cone)

struct RagdollBone {
  Ref<Transform> bone;
  RagdollShape shape = RagdollShape::Capsule;
  Vec3 size{0.2f, 0.2f, 0.2f};  // box
  float radius = 0.1f;          // sphere, capsule
  float height = 0.4f;          // capsule, caps included
  int direction = 1;            // capsule axis: 0 = x, 1 = y, 2 = z
  Vec3 center;
  float mass = 1.0f;            // for a body made here
  Ref<Transform> parent;        // an earlier bone of the list; empty for the root
  RagdollJoint joint = RagdollJoint::Cone;
  Vec3 axis{1.0f, 0.0f, 0.0f};  // in the bone's local space: hinge axis, or the cone's twist axis
  float lowLimit = -45.0f;      // hinge, degrees
  float highLimit = 45.0f;
  float swingLimit = 30.0f;     // cone, degrees
  float twistLimit = 20.0f;

  void Reflect(FieldVisitor& v);
};

class RagdollPuppet final : public Component {
 public:
  PuppetMode mode() const { return mode_; }
  void SetMode(PuppetMode mode);
  float pinWeight() const { return pinWeight_; }
  // Clamped to 0..1; throws std::invalid_argument for a non-finite value.
  void SetPinWeight(float weight);
  // Whether the puppet's own parts collide with each other (parts joined directly never do).
  bool internalCollisions() const { return internalCollisions_; }
  void SetInternalCollisions(bool value);

  // Every collider on the puppet's bone objects, in bone order (appended to out).
  void GetColliders(std::vector<Collider*>& out) const;
  // The body of each bone, in bone order (empty handles for bones that are gone).
  std::vector<Rigidbody*> GetBodies() const;
  const std::vector<RagdollBone>& bones() const { return bones_; }

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  struct Part {
    Ref<Rigidbody> body;
    physics::JointState* joint = nullptr;
    Vec3 targetPosition;
    Quat targetRotation;
    bool hasTarget = false;
  };
  void ApplyMode();
  void CaptureTargets(bool all);

  std::vector<RagdollBone> bones_;
  PuppetMode mode_ = PuppetMode::Kinematic;
  float pinWeight_ = 1.0f;
  bool internalCollisions_ = false;
  std::vector<Part> parts_;
};

}  // namespace cr
