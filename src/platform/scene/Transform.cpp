/*
 * Holds an object's placement relative to its parent and derives world position, rotation and
 * matrix from it lazily. The setters store local values and call MarkDirty, which flags the cached
 * world values here and below as stale. Each Recompute method refills one of those caches, asking
 * the parent for its matrix or rotation first, so a read deep in the tree refreshes the ancestors
 * it depends on. World-space setters convert into the parent's space and end in the local setters.
 * SetParent relinks the tree and then brings destroy and active state in line with the new parent.
 */
#include "platform/scene/Transform.h"

#include <algorithm>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <stdexcept>

#include "platform/scene/GameObject.h"

namespace cr {
void Transform::MarkDirty() {
  // The callback runs only when hasChanged goes from false to true. The flag is set first, so a
  // change made inside the callback does not call it again.
  if (!hasChanged && physicsWatched && onWatchedChange) {
    hasChanged = true;
    onWatchedChange(*this);
  }
  hasChanged = true;
  // Refilling a child's cache refills the parent's matrix or rotation too, so a node with all
  // three flags set has no clean cache below it. One clean flag is enough to require the walk.
  if (dirty_ && rotationDirty_ && matrixDirty_) return;  // everything below is already dirty
  dirty_ = rotationDirty_ = matrixDirty_ = true;
  if (hasChildren_)
    for (Transform* c : children_) c->MarkDirty();
}

// Needs the parent's matrix but not this object's own, so matrixDirty_ stays as it is.
void Transform::RecomputePosition() const {
  if (parent_) {
    const glm::mat4& m = parent_->localToWorldMatrix();
    const Vec3& p = localPosition_;
    worldPosition_ = {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
                      m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
                      m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
  } else {
    worldPosition_ = localPosition_;
  }
  dirty_ = false;
}

void Transform::RecomputeRotation() const {
  worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
  rotationDirty_ = false;
}

// The expansion holds for a unit quaternion. A quarter turn about z has zz = wz = 0.5, so the
// first column becomes (0, s.x, 0): local x points along the parent's y.
void Transform::RecomputeMatrix() const {
  if (!matrixDirty_) return;
  // T * R * S written out: the rotation's columns scaled, then the translation.
  const Quat& q = localRotation_;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  const Vec3& s = localScale_;
  glm::mat4 local;
  local[0] = glm::vec4((1 - 2 * (yy + zz)) * s.x, 2 * (xy + wz) * s.x, 2 * (xz - wy) * s.x, 0.0f);
  local[1] = glm::vec4(2 * (xy - wz) * s.y, (1 - 2 * (xx + zz)) * s.y, 2 * (yz + wx) * s.y, 0.0f);
  local[2] = glm::vec4(2 * (xz + wy) * s.z, 2 * (yz - wx) * s.z, (1 - 2 * (xx + yy)) * s.z, 0.0f);
  local[3] = glm::vec4(localPosition_.x, localPosition_.y, localPosition_.z, 1.0f);
  localToWorld_ = parent_ ? parent_->localToWorldMatrix() * local : local;
  matrixDirty_ = false;
}

const glm::mat4& Transform::localToWorldMatrix() const {
  RecomputeMatrix();
  return localToWorld_;
}

void Transform::SetPosition(Vec3 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quat world) {
  // Normalized so that rounding does not build up over repeated conversions.
  SetLocalRotation(parent_ ? (Quat::Inverse(parent_->rotation()) * world).normalized() : world.normalized());
}

void Transform::SetPositionAndRotation(Vec3 world, Quat worldRot) {
  SetPosition(world);
  SetRotation(worldRot);
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(Quat q) {
  localRotation_ = q;
  MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}

// Stores all three parts before a single MarkDirty, so the subtree is walked at most once.
void Transform::SetLocalPlacement(Vec3 p, Quat q, Vec3 s) {
  localPosition_ = p;
  localRotation_ = q;
  localScale_ = s;
  MarkDirty();
}

// Multiplies scales axis by axis up the chain and ignores rotations: (2, 1, 1) under (3, 3, 3)
// gives (6, 3, 3). It is not cached.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->localScale_);
  return s;
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
  Vec3 dir = worldTarget - position();
  // A target at the object's own position gives no direction, so the rotation stays.
  if (dir.normalized() == Vec3::zero()) return;
  SetRotation(Quat::LookRotation(dir, worldUp));
}

// Swings the offset from the point, then turns the object by the same amount. From (3, 0, 0), 180
// degrees about y around (1, 0, 0) lands at (-1, 0, 0).
void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = Quat::AngleAxis(degrees, axis);
  Vec3 p = position();
  Quat r = rotation();
  SetPosition(point + q * (p - point));
  SetRotation(q * r);
}

void Transform::Rotate(Vec3 eulerDeg, Space space) {
  Quat e = Quat::Euler(eulerDeg);
  if (space == Space::Self)
    SetLocalRotation((localRotation_ * e).normalized());
  else
    SetRotation(e * rotation());
}

void Transform::Translate(Vec3 offset, Space space) {
  SetPosition(position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  glm::vec4 p = localToWorldMatrix() * glm::vec4(local.x, local.y, local.z, 1.0f);
  return {p.x, p.y, p.z};
}

Vec3 Transform::TransformVector(Vec3 local) const {
  // With w = 0 the translation drops out, while rotation and scale still apply.
  glm::vec4 p = localToWorldMatrix() * glm::vec4(local.x, local.y, local.z, 0.0f);
  return {p.x, p.y, p.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  glm::vec4 p = glm::inverse(localToWorldMatrix()) * glm::vec4(world.x, world.y, world.z, 1.0f);
  return {p.x, p.y, p.z};
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // Only an object with children can have the new parent below it (a new object has none).
  if (newParent && (newParent == this || (hasChildren_ && newParent->IsChildOf(this))))
    throw std::invalid_argument("cannot parent " + gameObject()->name() + " under its own descendant");
  // Objects merely waiting for destruction (DestroyPending) may still move. Once locked,
  // DestroyTree and FreeTree are looping over children_, which must not change under them.
  auto locked = [](const GameObject* go) {
    return go->lifetime() == Lifetime::Destroying || go->lifetime() == Lifetime::Gone;
  };
  if (locked(gameObject()))
    throw std::logic_error("cannot move \"" + gameObject()->Path() +
                           "\": its tree is being destroyed, and its hierarchy is locked while the destroy hooks run");
  if (newParent && locked(newParent->gameObject()))
    throw std::invalid_argument("cannot parent " + gameObject()->name() + " under " + newParent->gameObject()->name() +
                                ", which is being destroyed");
  // The world placement to keep, read before the move (not needed when the local one stays).
  Vec3 wp, ws;
  Quat wr;
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  if (parent_) {
    std::erase(parent_->children_, this);
    parent_->ChildrenChanged();
  }
  parent_ = newParent;
  if (parent_) {
    parent_->children_.push_back(this);
    parent_->ChildrenChanged();
  }
  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(wp);
      localRotation_ = (Quat::Inverse(parent_->rotation()) * wr).normalized();
      Vec3 ps = parent_->lossyScale();
      // A zero parent scale has no inverse, so that axis becomes 0 instead of infinite. A world
      // scale of 6 under 3 gives 2.
      auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
      localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  // Needed even when the local placement stays, since the world values now depend on another
  // parent.
  MarkDirty();
  // Moved out of a tree waiting to be destroyed it lives on; moved into one it goes with it.
  gameObject()->RefreshPending();
  // Comes last because switching objects on or off can run their hooks, which must see the
  // finished links and placement.
  gameObject()->RefreshActive(parent_ ? parent_->gameObject()->activeInHierarchy() : true);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  if (parent_->gameObject()->lifetime() == Lifetime::Destroying)
    throw std::logic_error("cannot reorder the children of \"" + parent_->gameObject()->Path() +
                           "\" while its destroy hooks run");
  auto& c = parent_->children_;
  std::erase(c, this);
  // Clamped after the removal: with four children, index 9 becomes 3, the last place.
  index = std::clamp(index, 0, static_cast<int>(c.size()));
  c.insert(c.begin() + index, this);
}

// Takes one name per level, among direct children only: "a/b" finds a, then b below it. The first
// match is final, so a later sibling of the same name is not tried. An empty path returns this
// transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

}  // namespace cr
