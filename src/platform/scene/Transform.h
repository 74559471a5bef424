#pragma once
// Placement of an object: local position, rotation and scale under an optional parent, with the
// world placement cached and recomputed only after something above it moved.

#include <glm/mat4x4.hpp>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/base/Math.h"

namespace cr {

enum class Space { World, Self };

// A transform's children in order.
using ChildList = std::vector<Transform*, SlabAllocator<Transform*>>;

// Aligned to a cache line, so that a frame's reads and writes of one transform touch one line.
class alignas(64) Transform final : public Component {
 public:
  Vec3 position() const {
    if (dirty_) RecomputePosition();
    return worldPosition_;
  }
  void SetPosition(Vec3 world);
  Quat rotation() const {
    if (rotationDirty_) RecomputeRotation();
    return worldRotation_;
  }
  void SetRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
  void SetPositionAndRotation(Vec3 world, Quat worldRot);

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q);
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);
  // All three local values at once, marked as changed once (each object a template makes).
  void SetLocalPlacement(Vec3 p, Quat q, Vec3 s);
  // World scale, exact when no rotated parent scales unevenly.
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  void SetForward(Vec3 dir) { SetRotation(Quat::LookRotation(dir)); }
  void SetUp(Vec3 dir) { SetRotation(Quat::FromToRotation(Vec3::up(), dir)); }

  void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());
  void LookAt(const Transform& target, Vec3 worldUp = Vec3::up()) { LookAt(target.position(), worldUp); }
  // Turns position and orientation about the line through `point` along `axis`.
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  void Rotate(Vec3 eulerDeg, Space space = Space::Self);
  void Translate(Vec3 offset, Space space = Space::Self);

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return Quat::Inverse(rotation()) * world; }
  Vec3 TransformVector(Vec3 local) const;
  const glm::mat4& localToWorldMatrix() const;

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world placement (and so the look) is unchanged.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
  const ChildList& children() const { return children_; }
  // Room for this many children, so that objects moved in later take no memory.
  void ReserveChildren(std::size_t count) { children_.reserve(count); }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  // Direct child by name, or a '/'-separated path of names.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;

  // Set whenever the world placement changes; the physics layer clears it after syncing.
  bool hasChanged = true;
  // Physics hook: a watched transform reports the change that sets hasChanged, so that the physics
  // layer syncs only what moved instead of scanning every collider.
  bool physicsWatched = false;
  static inline void (*onWatchedChange)(Transform&) = nullptr;

 private:
  friend class GameObject;
  friend class Scene;
  void MarkDirty();
  // Position, rotation and matrix are each brought up to date only when asked for.
  void RecomputePosition() const;
  void RecomputeRotation() const;
  void RecomputeMatrix() const;
  void ChildrenChanged() { hasChildren_ = !children_.empty(); }

  // What a frame reads and writes (the flags, the parent link, the local placement and the world
  // position) fills the line after the component's own; the rest follows.
  // dirty_, rotationDirty_, matrixDirty_: world position, rotation, matrix stale. A node with all
  // three set has them all set below it too, so marking stops there.
  mutable bool dirty_ = true;
  mutable bool rotationDirty_ = true;
  mutable bool matrixDirty_ = true;
  bool hasChildren_ = false;  // !children_.empty()
  Transform* parent_ = nullptr;
  Vec3 localPosition_;
  Quat localRotation_;
  mutable Vec3 worldPosition_;
  mutable Quat worldRotation_;
  ChildList children_;
  Vec3 localScale_ = Vec3::one();
  mutable glm::mat4 localToWorld_{1.0f};
};

}  // namespace cr
