/*
 * Turns a list of skeleton bones into rigid bodies joined to their parents. Awake gives the bone
 * objects bodies and colliders and records the bodies in parts_, which shares its indices with
 * bones_; OnEnable then links them with joints and takes the first pin targets. In Active mode
 * LateUpdate stores the animated pose as the target and overwrites the bones with the simulated
 * pose, and FixedUpdate turns the stored target into velocities. In Kinematic mode both return at
 * once and the bodies follow their transforms.
 */
#include "platform/physics/RagdollPuppet.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace cr {

void RagdollBone::Reflect(FieldVisitor& v) {
  v.Field("bone", bone);
  v.Field("shape", shape);
  v.Field("size", size);
  v.Field("radius", radius);
  v.Field("height", height);
  v.Field("direction", direction);
  v.Field("center", center);
  v.Field("mass", mass);
  v.Field("parent", parent);
  v.Field("joint", joint);
  v.Field("axis", axis);
  v.Field("lowLimit", lowLimit);
  v.Field("highLimit", highLimit);
  v.Field("swingLimit", swingLimit);
  v.Field("twistLimit", twistLimit);
}

// parts_ is not visited: it is runtime state that Awake rebuilds from bones_.
void RagdollPuppet::Reflect(FieldVisitor& v) {
  v.Field("bones", bones_);
  v.Field("mode", mode_);
  v.Field("pinWeight", pinWeight_);
  v.Field("internalCollisions", internalCollisions_);
}

// Throws at the first bad value, naming the bone's index. Zero passes for mass, radius, height and
// size.
void RagdollPuppet::Validate() const {
  auto fail = [](size_t i, const std::string& what) {
    throw std::invalid_argument(fmt::format("bones[{}].{}", i, what));
  };
  auto amount = [&](size_t i, const char* field, float v) {
    // The finite test has to be there for NaN, which would pass the comparison with zero.
    if (!std::isfinite(v) || v < 0) fail(i, fmt::format("{} {} must be finite and not negative", field, v));
  };
  for (size_t i = 0; i < bones_.size(); ++i) {
    const RagdollBone& b = bones_[i];
    if (!b.bone) fail(i, "bone is empty");
    amount(i, "mass", b.mass);
    amount(i, "radius", b.radius);
    amount(i, "height", b.height);
    if (!b.size.IsFinite() || b.size.x < 0 || b.size.y < 0 || b.size.z < 0)
      fail(i, fmt::format("size ({}, {}, {}) must be finite and not negative", b.size.x, b.size.y, b.size.z));
    if (b.direction < 0 || b.direction > 2) fail(i, fmt::format("direction {} must be 0, 1 or 2", b.direction));
    if (!b.center.IsFinite() || !b.axis.IsFinite()) fail(i, "center and axis must be finite");
    for (float limit : {b.lowLimit, b.highLimit, b.swingLimit, b.twistLimit})
      if (!std::isfinite(limit)) fail(i, "joint limits must be finite");
    if (b.parent) {
      // Accepting only earlier bones rules out cycles and a bone that is its own parent. OnEnable
      // relies on it when it searches just the entries below i, and LateUpdate when it writes the
      // bones in list order.
      bool earlier = false;
      for (size_t k = 0; k < i && !earlier; ++k) earlier = bones_[k].bone == b.parent;
      if (!earlier) fail(i, "parent must be a bone listed before this one");
    }
  }
  if (!std::isfinite(pinWeight_) || pinWeight_ < 0 || pinWeight_ > 1)
    throw std::invalid_argument(fmt::format("pinWeight {} must be between 0 and 1", pinWeight_));
}

void RagdollPuppet::Awake() {
  // One part per bone, even for an empty one, so that an index means the same in both lists.
  parts_.assign(bones_.size(), Part{});
  for (size_t i = 0; i < bones_.size(); ++i) {
    const RagdollBone& b = bones_[i];
    Transform* bone = b.bone.get();
    if (!bone) continue;
    GameObject* go = bone->gameObject();
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    if (!rb) {
      rb = go->AddComponent<Rigidbody>();
      // The listed mass is for a body made here; one that was already on the object keeps its own.
      rb->SetMass(b.mass);
    }
    rb->SetIsKinematic(mode_ == PuppetMode::Kinematic);
    // A collider of any kind already on the object wins over the listed shape.
    if (b.shape != RagdollShape::Existing && !go->GetComponent<Collider>()) {
      switch (b.shape) {
        case RagdollShape::Box: {
          auto* c = go->AddComponent<BoxCollider>();
          c->SetSize(b.size);
          c->SetCenter(b.center);
          break;
        }
        case RagdollShape::Sphere: {
          auto* c = go->AddComponent<SphereCollider>();
          c->SetRadius(b.radius);
          c->SetCenter(b.center);
          break;
        }
        case RagdollShape::Capsule: {
          auto* c = go->AddComponent<CapsuleCollider>();
          c->SetRadius(b.radius);
          c->SetHeight(b.height);
          c->SetDirection(b.direction);
          c->SetCenter(b.center);
          break;
        }
        case RagdollShape::Existing: break;
      }
    }
    parts_[i].body = Ref<Rigidbody>(rb);
  }
}

// Needs the parts from Awake. The marks in the body state tie each body to this puppet, and
// puppetDriven is set in Active mode only.
void RagdollPuppet::OnEnable() {
  PhysicsWorld::Impl& world = scene()->physics().impl();
  for (size_t i = 0; i < parts_.size(); ++i) {
    Rigidbody* rb = parts_[i].body.get();
    if (!rb) continue;
    rb->state().puppet = this;
    rb->state().puppetDriven = mode_ == PuppetMode::Active;
    const RagdollBone& b = bones_[i];
    if (!b.parent) continue;
    // A root bone has already been skipped; a parent whose body is gone leaves this part without a
    // joint, but still simulated or moved on its own.
    Rigidbody* parent = nullptr;
    for (size_t k = 0; k < i && !parent; ++k)
      if (bones_[k].bone == b.parent) parent = parts_[k].body.get();
    if (!parent) continue;
    physics::JointDef def;
    def.type = b.joint == RagdollJoint::Fixed   ? physics::JointDef::Type::Fixed
                : b.joint == RagdollJoint::Hinge ? physics::JointDef::Type::Hinge
                                                 : physics::JointDef::Type::Cone;
    def.axis = b.axis;
    def.lowDegrees = b.lowLimit;
    def.highDegrees = b.highLimit;
    def.swingDegrees = b.swingLimit;
    def.twistDegrees = b.twistLimit;
    parts_[i].joint = world.registry.AddJoint(parent->state(), rb->state(), def);
  }
  // Takes every bone, changed or not, so that the first FixedUpdate pulls towards the current pose
  // and not towards an unset target.
  CaptureTargets(true);
}

// Undoes OnEnable only: the joints and marks go, while the bodies and colliders stay on the bone
// objects for the next enable.
void RagdollPuppet::OnDisable() {
  PhysicsWorld::Impl& world = scene()->physics().impl();
  for (Part& p : parts_) {
    world.registry.RemoveJoint(p.joint);
    p.joint = nullptr;
    if (Rigidbody* rb = p.body.get()) {
      rb->state().puppet = nullptr;
      rb->state().puppetDriven = false;
    }
  }
}

void RagdollPuppet::SetMode(PuppetMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // Targets left from an earlier Active spell would drag the bodies back to an old pose, so all
  // are taken anew before the bodies are released.
  if (mode_ == PuppetMode::Active) CaptureTargets(true);
  ApplyMode();
}

void RagdollPuppet::ApplyMode() {
  for (Part& p : parts_)
    if (Rigidbody* rb = p.body.get()) {
      rb->SetIsKinematic(mode_ == PuppetMode::Kinematic);
      // SetMode may be called on a disabled puppet, whose bodies must not be marked as driven;
      // OnEnable sets the mark later.
      rb->state().puppetDriven = mode_ == PuppetMode::Active && isActiveAndEnabled();
    }
}

void RagdollPuppet::SetPinWeight(float weight) {
  if (!std::isfinite(weight)) throw std::invalid_argument(fmt::format("pinWeight {} must be finite", weight));
  pinWeight_ = Mathf::Clamp01(weight);
}

void RagdollPuppet::SetInternalCollisions(bool value) {
  if (value == internalCollisions_) return;
  internalCollisions_ = value;
  // The collision setting affects pairs that may already have been found, so each body has its
  // pairs refreshed. A body outside a world has none.
  for (Part& p : parts_)
    if (Rigidbody* rb = p.body.get(); rb && rb->state().world) rb->state().world->registry.RefreshPairs(rb->state());
}

void RagdollPuppet::GetColliders(std::vector<Collider*>& out) const {
  for (const RagdollBone& b : bones_)
    if (Transform* bone = b.bone.get()) bone->gameObject()->GetComponents<Collider>(out);
}

std::vector<Rigidbody*> RagdollPuppet::GetBodies() const {
  std::vector<Rigidbody*> out;
  // Null entries are kept so that the result lines up with bones(). Before Awake the list is
  // empty.
  for (const Part& p : parts_) out.push_back(p.body.get());
  return out;
}

// With all false, only bones moved since LateUpdate last cleared hasChanged get a new target. A
// bone the animation leaves alone keeps its old one; otherwise its simulated pose would become its
// own target and the pin would give way a little each frame.
void RagdollPuppet::CaptureTargets(bool all) {
  for (size_t i = 0; i < parts_.size() && i < bones_.size(); ++i) {
    Transform* bone = bones_[i].bone.get();
    if (!bone || !(all || bone->hasChanged)) continue;
    parts_[i].targetPosition = bone->position();
    parts_[i].targetRotation = bone->rotation();
    parts_[i].hasTarget = true;
  }
}

void RagdollPuppet::FixedUpdate() {
  // A weight of zero leaves the velocities untouched, which is the free ragdoll.
  if (mode_ != PuppetMode::Active || pinWeight_ <= 0.0f) return;
  const float dt = Time::deltaTime;
  if (dt <= 0.0f) return;
  for (size_t i = 0; i < parts_.size(); ++i) {
    Part& p = parts_[i];
    Rigidbody* rb = p.body.get();
    Transform* bone = i < bones_.size() ? bones_[i].bone.get() : nullptr;
    if (!rb || !bone || !p.hasTarget) continue;
    // The velocity that reaches the target in one step, blended in by the pin weight.
    Vec3 wantVelocity = (p.targetPosition - bone->position()) / dt;
    // The world-space turn from the present rotation to the target.
    Quat delta = (p.targetRotation * Quat::Inverse(bone->rotation())).normalized();
    // A quaternion and its negative are the same rotation; a non-negative w picks the short way
    // round, so a turn of 350 degrees becomes 10 degrees the other way.
    if (delta.w < 0) delta = {-delta.x, -delta.y, -delta.z, -delta.w};
    Vec3 axis{delta.x, delta.y, delta.z};
    float s = axis.magnitude();
    // The vector part has length s, the sine of half the angle, so atan2 gives half the angle and
    // dividing by s makes the axis unit length. A quarter turn has s = w = 0.707, an angle of
    // 1.571, and at dt 0.02 a spin of 78.5 radians per second. Near zero the axis is undefined,
    // hence the threshold.
    Vec3 wantSpin = s > 1e-6f ? axis * (2.0f * std::atan2(s, delta.w) / (s * dt)) : Vec3::zero();
    // With a target 0.1 away and dt 0.02 the wanted speed is 5; a body at rest with weight 0.5
    // gets 2.5. The setters also wake a live body.
    rb->SetVelocity(Vec3::LerpUnclamped(rb->velocity(), wantVelocity, pinWeight_));
    rb->SetAngularVelocity(Vec3::LerpUnclamped(rb->angularVelocity(), wantSpin, pinWeight_));
  }
}

void RagdollPuppet::LateUpdate() {
  if (mode_ != PuppetMode::Active) return;
  // What the animation did to the bones this frame is the pin target; then the bones show the
  // bodies again (parents first, as listed).
  CaptureTargets(false);
  for (size_t i = 0; i < parts_.size() && i < bones_.size(); ++i) {
    Rigidbody* rb = parts_[i].body.get();
    Transform* bone = bones_[i].bone.get();
    // A body that is not in Bullet has no simulated pose to show, so its bone keeps the animated
    // one.
    if (!rb || !bone || !rb->state().inBullet) continue;
    const btTransform pose = rb->state().ObjectPoseFromBody();
    // These are world poses: moving a parent carries its children along, so a child written before
    // its parent would be displaced again.
    bone->SetPositionAndRotation(physics::ToVec(pose.getOrigin()), physics::ToQuat(pose.getRotation()));
  }
  // Cleared after the writes above, so that a flag found set by the next capture does not come
  // from this loop.
  for (size_t i = 0; i < bones_.size(); ++i)
    if (Transform* bone = bones_[i].bone.get()) bone->hasChanged = false;
}

CR_COMPONENT(RagdollPuppet) {}

}  // namespace cr
