#pragma once
// Conversions between our maths and Bullet's, and the small rules every physics source shares.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/physics/BulletHeap.h"

namespace cr::physics {

// Contact points closer than this count as touching (resting contacts sit within a millimetre).
constexpr float kTouchDistance = 0.01f;
// Shapes never get thinner than this, so that a zero size stays a valid (flat) shape.
constexpr float kMinExtent = 0.0005f;
// Bullet's default convex margin; thin boxes use less.
constexpr float kBoxMargin = 0.04f;
// The mark a manifold carries while its pair touches. Bullet builds every manifold with 0 in this
// field and never reads it again (only its serialiser does).
constexpr int kTouchingMark = 0x70C4;

enum class Motion : uint8_t { Static, Kinematic, Dynamic };

struct BodyState;
struct ColliderState;

// A proxy's broadphase partners. The lists grow and shrink as objects meet and part; their blocks
// come from Bullet's free lists, so a list growing in play reuses one another gave back.
using PartnerList = std::vector<btBroadphaseProxy*, BulletHeapAllocator<btBroadphaseProxy*>>;

// A body's solid colliders or triggers: from the same free lists, so a floor piece given its
// collider in play reuses the room one given back left.
using ColliderList = std::vector<ColliderState*, BulletHeapAllocator<ColliderState*>>;

// The user pointer of every Bullet object we add.
struct ProxyInfo {
  BodyState* body = nullptr;          // the body the object moves with; null for a static collider
  ColliderState* collider = nullptr;  // the collider the object stands for; null for a body's core
  PartnerList partners;  // the other side of each of its broadphase pairs (PairCache)
  uint32_t batch = 0;    // the last pair batch that brought it in or moved it
  bool fresh = false;    // in that batch, a trigger or a dynamic body: its pairs are looked for from its side
  // Waiting to be destroyed, it was left out of a batch's trigger pairs: found again if it lives on.
  bool leftOut = false;
};

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat ToQuat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline bool IsFinite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
inline bool IsFinite(const btTransform& t) {
  return IsFinite(t.getOrigin()) && IsFinite(t.getBasis()[0]) && IsFinite(t.getBasis()[1]) && IsFinite(t.getBasis()[2]);
}
inline bool IsIdentity(const btTransform& t) {
  return t.getOrigin().length2() < btScalar(1e-12) && std::fabs(t.getRotation().getW()) > btScalar(1.0 - 1e-7);
}
inline bool SamePose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] && a.getBasis()[1] == b.getBasis()[1] &&
         a.getBasis()[2] == b.getBasis()[2];
}
inline Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
inline uint64_t PairKey(uint32_t lo, uint32_t hi) { return (static_cast<uint64_t>(lo) << 32) | hi; }

// Removes list[index] by moving the last entry into its place; the entries keep their listIndex.
template <class T, class A>
void SwapRemove(std::vector<T*, A>& list, int& index) {
  if (index < 0) return;
  size_t i = static_cast<size_t>(index);
  list[i] = list.back();
  list.pop_back();
  if (i < list.size()) list[i]->listIndex = static_cast<int>(i);
  index = -1;
}

// Hands every broadphase proxy whose bounds meet a box to a function, without allocating.
template <class F>
struct LeafVisitor : btDbvt::ICollide {
  explicit LeafVisitor(F& f) : fn(f) {}
  void Process(const btDbvtNode* leaf) override { fn(static_cast<btBroadphaseProxy*>(leaf->data)); }
  F& fn;
};

}  // namespace cr::physics
