#include "platform/physics/BodyRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "platform/base/Log.h"
#include "platform/data/Project.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/PairRecord.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RagdollPuppet.h"
#include "platform/physics/Rigidbody.h"

namespace cr::physics {

namespace {

// A body without solid colliders still needs a shape to carry its mass; it never collides.
constexpr float kPlaceholderRadius = 0.25f;
// Solver iterations of a ragdoll joint.
constexpr int kJointIterations = 60;
// A joint gap the projection leaves alone.
constexpr btScalar kJointSlack = btScalar(1e-3);
// Passes of the joint projection over a ragdoll's chain.
constexpr int kProjectionPasses = 12;
// The swept sphere of continuous collision, as a share of the body's thinnest half size.
constexpr float kSweptSphereShare = 0.9f;
// A flush that brings at least this many bodies and colliders in (a level being made) finds their
// broadphase pairs in one walk of the trees instead of one tree query per object.
constexpr size_t kPairBatch = 128;

// A proxy moved to the broadphase's resting set, where Bullet's own staging would put it after a
// few steps unmoved (and from which it takes it out again once it moves). Its pairs are then found
// only against the moving set.
void Rest(btDbvtBroadphase& bp, btDbvtProxy* p) {
  if (p->stage == btDbvtBroadphase::STAGECOUNT) return;
  btDbvtProxy*& from = bp.m_stageRoots[p->stage];
  if (p->links[0]) p->links[0]->links[1] = p->links[1];
  else from = p->links[1];
  if (p->links[1]) p->links[1]->links[0] = p->links[0];
  btDbvtProxy*& to = bp.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
  p->links[0] = nullptr;
  p->links[1] = to;
  if (to) to->links[0] = p;
  to = p;
  bp.m_sets[0].remove(p->leaf);
  p->leaf = bp.m_sets[1].insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
  p->stage = btDbvtBroadphase::STAGECOUNT;
}

// Bullet's own pair finder, for a walk of two trees.
struct PairFinder final : btDbvt::ICollide {
  explicit PairFinder(btDbvtBroadphase& bp) : bp(bp) {}
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    auto* pa = static_cast<btDbvtProxy*>(a->data);
    auto* pb = static_cast<btDbvtProxy*>(b->data);
    if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
    bp.m_paircache->addOverlappingPair(pa, pb);
    ++bp.m_newpairs;
  }
  btDbvtBroadphase& bp;
};

// Whether the object a proxy stands for waits to be destroyed (a body's core: the body's object).
bool Leaving(const ProxyInfo& i) {
  const GameObject* go = i.collider ? i.collider->go : i.body->rb->gameObject();
  return go->destroyPending();
}

// A batch's pairs, walking a tree (its leaves are proxies) against a broadphase set. From the
// fresh tree (the batch's triggers and dynamic bodies, in a tree made for the walk, or the moving
// tree when little else moves) every pair counts; from the others (triggers and dynamic bodies
// already in the world) only those with the batch's solids, as their pairs with the rest exist
// already. A trigger pair with a side waiting to be destroyed can start nothing: it is left out.
struct BatchPairFinder final : btDbvt::ICollide {
  enum class From {
    Fresh,   // a tree of its own, which every fresh proxy is in besides its set
    Moving,  // the moving set itself: each pair is met once
    Others,
  };
  BatchPairFinder(btDbvtBroadphase& bp, uint32_t batch, From from) : bp(bp), batch(batch), from(from) {}
  void Process(const btDbvtNode* setLeaf, const btDbvtNode* walkLeaf) override {
    auto* pa = static_cast<btDbvtProxy*>(setLeaf->data);
    auto* pb = static_cast<btDbvtProxy*>(walkLeaf->data);
    if (pa == pb) return;
    auto* ia = const_cast<ProxyInfo*>(InfoOf(static_cast<btCollisionObject*>(pa->m_clientObject)));
    auto* ib = const_cast<ProxyInfo*>(InfoOf(static_cast<btCollisionObject*>(pb->m_clientObject)));
    const bool aInBatch = ia && ia->batch == batch;
    if (from == From::Fresh) {
      // Both fresh: met from each side, counted from the lower id's.
      if (aInBatch && ia->fresh && pa->m_uniqueId > pb->m_uniqueId) return;
    } else if (from == From::Others && (!aInBatch || ia->fresh)) {
      return;
    }
    if (ia && ib && (IsTrigger(ia) || IsTrigger(ib))) {
      const bool la = Leaving(*ia), lb = Leaving(*ib);
      if (la || lb) {
        ia->leftOut |= la;
        ib->leftOut |= lb;
        return;
      }
    }
    if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
    bp.m_paircache->addOverlappingPair(pa, pb);
    ++bp.m_newpairs;
  }
  btDbvtBroadphase& bp;
  uint32_t batch;
  From from;
};

btScalar Volume(const ShapeDims& d) {
  switch (d.kind) {
    case Collider::Shape::Box: return 8 * d.half.x() * d.half.y() * d.half.z();
    case Collider::Shape::Sphere: return btScalar(4.18879) * d.radius * d.radius * d.radius;
    case Collider::Shape::Capsule:
      return btScalar(4.18879) * d.radius * d.radius * d.radius + SIMD_PI * d.radius * d.radius * 2 * d.halfSegment;
  }
  return 0;
}

// The shape of every body without solid colliders (it never collides, so one serves them all:
// a level's thousands of intact floor pieces need no shape of their own).
btSphereShape& Placeholder() {
  static btSphereShape shape(kPlaceholderRadius);
  return shape;
}

// Room for the partners most objects have, given when the object first enters Bullet (with its
// level): meeting its first few neighbours in play then allocates nothing.
constexpr size_t kReservedPartners = 4;
void ReservePartners(ProxyInfo& info) {
  if (info.partners.capacity() < kReservedPartners) info.partners.reserve(kReservedPartners);
}

Rigidbody* RegisteredBodyOn(const GameObject* go) {
  for (const auto& comp : go->components())
    if (auto* r = GameObject::ComponentAs<Rigidbody>(comp.get()); r && r->state().registered) return r;
  return nullptr;
}

}  // namespace

uint32_t BodyRegistry::FilterMask(int layer) const { return w_.FilterMask(layer); }

void BodyRegistry::Clear() {
  for (auto& j : joints_) DropJointFromBullet(*j);
  for (BodyState* b : std::vector<BodyState*>(dynamics)) UnregisterBody(*b);
  for (BodyState* b : std::vector<BodyState*>(kinematics)) UnregisterBody(*b);
  for (BodyState* b : std::vector<BodyState*>(dormant)) UnregisterBody(*b);
  for (ColliderState* c : std::vector<ColliderState*>(statics)) UnregisterCollider(*c);
  for (BodyState* b : pendingBodies_)
    if (b) b->world = nullptr, b->queued = false, b->registered = false;
  for (ColliderState* c : pendingColliders_)
    if (c) c->world = nullptr, c->queued = false, c->registered = false;
}

btTransform BodyRegistry::ColliderPose(const ColliderState& c) const {
  const Transform* t = c.tr;
  return btTransform(ToBt(t->rotation()), ToBt(t->TransformPoint(c.col->center())));
}

void BodyRegistry::Queue(ColliderState& c) {
  if (c.queued) return;
  c.queued = true;
  c.queueIndex = static_cast<int>(pendingColliders_.size());
  pendingColliders_.push_back(&c);
}

void BodyRegistry::Queue(BodyState& b) {
  if (b.queued) return;
  b.queued = true;
  b.queueIndex = static_cast<int>(pendingBodies_.size());
  pendingBodies_.push_back(&b);
}

void BodyRegistry::RegisterBody(BodyState& b) {
  b.world = &w_;
  b.tr = b.rb->transform();
  b.registered = true;
  Queue(b);
  w_.sync.Watch(*b.tr);
}

void BodyRegistry::UnregisterBody(BodyState& b) {
  ++w_.contacts.quietRemovals;
  b.registered = false;
  // Pending lists keep their order (it is the order bodies reach Bullet): a slot is emptied, not erased.
  if (b.queued) {
    pendingBodies_[static_cast<size_t>(b.queueIndex)] = nullptr;
    b.queued = false;
  }
  if (b.dormant) Undorm(b);
  if (b.inWorld) RemoveBody(b);
  if (b.listedDirty) {
    dirtyBodies_[static_cast<size_t>(b.dirtyIndex)] = nullptr;
    b.listedDirty = false;
  }
  b.dirty = false;
  // Joints keep their records (the puppet removes them) but lose this body for good.
  for (JointState* j : b.joints) {
    DropJointFromBullet(*j);
    j->constraint.reset();
    if (j->parent == &b) j->parent = nullptr;
    if (j->child == &b) j->child = nullptr;
  }
  b.joints.clear();
  b.world = nullptr;
  --w_.contacts.quietRemovals;
}

void BodyRegistry::RegisterCollider(ColliderState& c) {
  c.world = &w_;
  c.registered = true;
  c.go = c.col->gameObject();
  c.tr = c.col->transform();
  Queue(c);
  w_.sync.Watch(*c.tr);
}

void BodyRegistry::UnregisterCollider(ColliderState& c) {
  c.registered = false;
  if (c.queued) {
    pendingColliders_[static_cast<size_t>(c.queueIndex)] = nullptr;
    c.queued = false;
  }
  ++w_.contacts.quietRemovals;
  Detach(c, true);
  --w_.contacts.quietRemovals;
  w_.contacts.Depart(c);
  ++GenOf(c.serial).life;  // whatever still remembers this collider now reads it as gone
  // The survivor's exit handler may have switched the collider back on: it is queued again then.
  if (!c.registered) c.world = nullptr;
}

void BodyRegistry::BodySettingsChanged(BodyState& b) {
  if (b.dormant && !b.rb->isKinematic()) {
    // Let go (a floor breaking): it starts at rest where its transform is.
    b.rb->velocity_ = b.rb->angularVelocity_ = Vec3::zero();
    Revive(b);
    return;
  }
  if (!b.inWorld) return;
  Motion now = b.rb->isKinematic() ? Motion::Kinematic : Motion::Dynamic;
  if (now == b.motion) {
    // Mass, drag, gravity: Bullet takes them on a body in the world; a pending rebuild applies them.
    if (b.Live()) {
      ApplyMotion(b);
      if (b.motion == Motion::Dynamic) b.body->activate(true);
    }
    return;
  }
  // One rebuild at the next flush makes the switch, whatever else changes before it (a breaking
  // floor piece turns dynamic and gets its collider in the same frame).
  MarkDirty(b);
  UnlistBody(b);
  b.motion = now;
  SetLists(b);
  b.motionChanged = true;
  if (now == Motion::Dynamic) {
    // The speed Bullet measured from the last transform moves is not the body's own: a piece of a
    // moving building let go of starts at rest where its transform is.
    b.rb->velocity_ = b.rb->angularVelocity_ = Vec3::zero();
    b.heldVelocity = true;
  }
  w_.sync.nestedDirty = true;
}

void BodyRegistry::ColliderChanged(ColliderState& c) {
  if (!c.registered) return;
  Detach(c, true);
  Queue(c);
}

void BodyRegistry::RefreshPairs(BodyState& b) {
  if (b.inBullet) {
    RemoveCoreFromBullet(b);
    AddCoreToBullet(b);
    // What held it up may be gone now: a sleeping body would hang in the air.
    if (b.motion == Motion::Dynamic) b.body->activate(true);
  }
  for (ColliderState* t : b.triggers) {
    RemoveOwnObject(*t);
    AddOwnObject(*t);
  }
}

void BodyRegistry::SetLists(BodyState& b) {
  auto& list = b.motion == Motion::Dynamic ? dynamics : kinematics;
  b.listIndex = static_cast<int>(list.size());
  list.push_back(&b);
}

void BodyRegistry::UnlistBody(BodyState& b) {
  auto& list = b.motion == Motion::Dynamic ? dynamics : kinematics;
  SwapRemove(list, b.listIndex);
  w_.sync.Forget(b);
  if (b.nested) w_.sync.nestedDirty = true;
}

void BodyRegistry::UpdateNested(BodyState& b) {
  bool nested = false;
  int depth = 0;
  for (Transform* t = b.transform()->parent(); t; t = t->parent()) {
    ++depth;
    if (!nested && RegisteredBodyOn(t->gameObject())) nested = true;
  }
  if (nested != b.nested || depth != b.depth) {
    b.nested = nested;
    b.depth = depth;
    w_.sync.nestedDirty = true;
  }
}

void BodyRegistry::AddBody(BodyState& b) {
  Rigidbody& rb = *b.rb;
  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, nullptr);
    b.body = std::make_unique<btRigidBody>(ci);
    b.body->setUserPointer(&b.info);
  }
  b.motion = rb.isKinematic() ? Motion::Kinematic : Motion::Dynamic;
  b.motionChanged = false;
  b.com.setZero();
  btTransform pose = PhysicsWorld::Impl::ObjectPose(*b.transform());
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  if (b.motion != Motion::Dynamic) rb.velocity_ = rb.angularVelocity_ = Vec3::zero();
  b.heldVelocity = true;  // the rebuild hands them to Bullet
  b.body->clearForces();
  b.body->forceActivationState(ACTIVE_TAG);
  b.body->setDeactivationTime(0);
  b.wasActive = true;
  b.inWorld = true;
  SetLists(b);
  UpdateNested(b);
  // Back in the lists with the nesting it had: the write-back order must take it in again.
  if (b.nested) w_.sync.nestedDirty = true;
  b.childColliders = false;
  ClaimColliders(b, b.transform());
  MarkDirty(b);
  b.transform()->hasChanged = false;  // its pose is read here: synced
  if (!b.joints.empty()) jointsPending_ = true;
}

bool BodyRegistry::HasColliderToClaim(const BodyState& b, const Transform* t) const {
  const GameObject* go = t->gameObject();
  if (t != b.transform() && RegisteredBodyOn(go)) return false;  // its own body's
  for (const auto& comp : go->components())
    if (auto* col = Collider::Of(comp.get()); col && col->state().registered) return true;
  for (const Transform* child : t->children())
    if (HasColliderToClaim(b, child)) return true;
  return false;
}

bool BodyRegistry::CanWait(const BodyState& b) const {
  return b.rb->isKinematic() && b.joints.empty() && !b.hasHeldForces && !HasColliderToClaim(b, b.transform());
}

void BodyRegistry::MakeDormant(BodyState& b) {
  b.dormant = true;
  b.listIndex = static_cast<int>(dormant.size());
  dormant.push_back(&b);
  // Kinematic, as it would be in the lists: no speed kept from a time it moved on its own.
  b.rb->velocity_ = b.rb->angularVelocity_ = Vec3::zero();
  b.transform()->hasChanged = false;  // nothing of it to sync
}

void BodyRegistry::Undorm(BodyState& b) {
  SwapRemove(dormant, b.listIndex);
  b.dormant = false;
}

void BodyRegistry::Revive(BodyState& b) {
  Undorm(b);
  AddBody(b);
}

void BodyRegistry::MarkDirty(BodyState& b) {
  if (b.dirty) return;
  if (b.Live() && b.motion == Motion::Dynamic) {
    // Until the rebuild, velocities set or read go through the Rigidbody's own fields.
    b.rb->velocity_ = ToVec(b.body->getLinearVelocity());
    b.rb->angularVelocity_ = ToVec(b.body->getAngularVelocity());
    b.heldVelocity = true;
  }
  b.dirty = true;
  if (!b.listedDirty) {
    b.listedDirty = true;
    b.dirtyIndex = static_cast<int>(dirtyBodies_.size());
    dirtyBodies_.push_back(&b);
  }
}

void BodyRegistry::HoldForce(BodyState& b, Vec3 amount, int mode, bool torque) {
  (torque ? b.heldTorque : b.heldForce)[mode] += amount;
  if (!b.hasHeldForces) {
    b.hasHeldForces = true;
    heldForces_.push_back(Ref<Rigidbody>(b.rb));
  }
}

void BodyRegistry::ApplyHeldForces() {
  for (const Ref<Rigidbody>& r : heldForces_) {
    Rigidbody* rb = r.get();
    if (!rb) continue;
    BodyState& b = rb->state();
    if (!b.hasHeldForces) continue;
    b.hasHeldForces = false;
    if (b.world != &w_ || !b.Live() || b.motion != Motion::Dynamic) continue;
    for (int m = 0; m < 4; ++m) {
      if (b.heldForce[m] != Vec3::zero()) rb->AddForce(b.heldForce[m], static_cast<ForceMode>(m));
      if (b.heldTorque[m] != Vec3::zero()) rb->AddTorque(b.heldTorque[m], static_cast<ForceMode>(m));
      b.heldForce[m] = b.heldTorque[m] = Vec3::zero();
    }
  }
  heldForces_.clear();
}

void BodyRegistry::ClaimColliders(BodyState& b, Transform* t) {
  GameObject* go = t->gameObject();
  if (t != b.transform()) {
    if (Rigidbody* r = RegisteredBodyOn(go)) {
      // A body of its own below us: its subtree is its own, but it is nested now.
      if (r->state().inWorld) UpdateNested(r->state());
      return;
    }
  }
  for (const auto& comp : go->components()) {
    auto* col = Collider::Of(comp.get());
    if (!col) continue;
    ColliderState& c = col->state();
    if (!c.registered || c.owner == &b) continue;
    if (c.attached) Detach(c, false);
    Attach(c, &b);
  }
  for (Transform* child : t->children()) ClaimColliders(b, child);
}

void BodyRegistry::ReleaseColliders(BodyState& b) {
  scratchColliders_.assign(b.solids.begin(), b.solids.end());
  scratchColliders_.insert(scratchColliders_.end(), b.triggers.begin(), b.triggers.end());
  for (ColliderState* c : scratchColliders_) {
    Detach(*c, false);
    if (c->registered) Queue(*c);
  }
  scratchColliders_.clear();
}

void BodyRegistry::RemoveBody(BodyState& b) {
  Rigidbody& rb = *b.rb;
  if (b.Live() && b.motion == Motion::Dynamic) {
    rb.velocity_ = ToVec(b.body->getLinearVelocity());
    rb.angularVelocity_ = ToVec(b.body->getAngularVelocity());
  }
  for (JointState* j : b.joints) DropJointFromBullet(*j);
  if (b.inBullet) {
    // What rested on it must not hang in the air.
    const btBroadphaseProxy* h = b.body->getBroadphaseHandle();
    btVector3 lo = h->m_aabbMin, hi = h->m_aabbMax;
    bool solid = !b.solids.empty();
    RemoveCoreFromBullet(b);
    if (solid && !Quiet(b.rb->scene())) WakeAround(lo, hi, *b.rb->gameObject());
  }
  ReleaseColliders(b);
  UnlistBody(b);
  b.inWorld = false;
  // Bodies below may have lost the ancestor that made them nested; in a tree being destroyed they
  // go too (one moved out of it is looked at again when it moves).
  if (b.rb->gameObject()->destroyPending()) return;
  std::vector<Transform*>& stack = nestedStack_;  // kept with its room; nothing below removes a body
  stack.assign(b.transform()->children().begin(), b.transform()->children().end());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    if (Rigidbody* r = RegisteredBodyOn(t->gameObject()); r && r->state().inWorld) UpdateNested(r->state());
    stack.insert(stack.end(), t->children().begin(), t->children().end());
  }
}

bool BodyRegistry::Quiet(const Scene* scene) const { return w_.destroying || !scene || scene->tearingDown(); }

void BodyRegistry::ApplyMotion(BodyState& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.motion == Motion::Dynamic) {
    btScalar mass = rb.simulatedMass();
    btVector3 inertia(0, 0, 0);
    body.getCollisionShape()->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
  } else {
    body.setMassProps(0, btVector3(0, 0, 0));  // sets the static flag, cleared below
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  }
  body.setCollisionFlags(flags);
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(b.motion == Motion::Dynamic && rb.useGravity() ? ToBt(w_.gravity) : btVector3(0, 0, 0));
  // Drag d slows a body as 1 / (1 + d·dt) per step; Bullet's damping k as (1 − k)^dt. They agree
  // for small steps when k = 1 − e^(−d).
  body.setDamping(1.0f - std::exp(-rb.drag()), 1.0f - std::exp(-rb.angularDrag()));
  body.setAngularFactor(rb.freezeRotation() ? 0.0f : 1.0f);
  body.updateInertiaTensor();
  const PhysicMaterial& m = b.solids.empty() ? *PhysicMaterial::Default() : *b.solids.front()->col->sharedMaterial();
  body.setFriction(m.friction);
  body.setRestitution(m.bounciness);
  // Continuous collision: a body that moves more than half its thinnest size in a step sweeps a
  // sphere that fits inside it, so fast debris stops at a slab instead of passing through.
  btScalar threshold = 0, radius = 0;
  if (b.motion == Motion::Dynamic && !b.solids.empty()) {
    btVector3 lo, hi;
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * btScalar(0.5);
    btScalar thinnest = std::min({half.x(), half.y(), half.z()});
    threshold = thinnest;
    radius = thinnest * btScalar(kSweptSphereShare);
  }
  body.setCcdMotionThreshold(threshold);
  body.setCcdSweptSphereRadius(radius);
}

void BodyRegistry::SetSerials(BodyState& b) {
  // One solid collider: its serial; a compound: 0, the part is found from the contact.
  b.body->setUserIndex(b.solids.size() == 1 && !b.compound ? static_cast<int>(b.solids[0]->serial) : 0);
  b.body->setUserIndex2(0);
}

void BodyRegistry::AddCoreToBullet(BodyState& b) {
  // Each solid collider keeps its own layer: the body meets what any of them meets, and the
  // compound's child filter sorts out the rest.
  uint32_t group = 0, mask = 0;
  for (const ColliderState* c : b.solids) {
    group |= 1u << c->layer;
    mask |= FilterMask(c->layer);
  }
  ReservePartners(b.info);
  // An awake kinematic body gets the bounds a step would have given it (the step leaves them to us);
  // in a batch it is made in the resting tree.
  const bool kinematic = b.motion == Motion::Kinematic;
  w_.world.widenNext = kinematic && b.body->isActive();
  w_.broadphase.restNext = pairBatch_ && kinematic;
  w_.world.addRigidBody(b.body.get(), static_cast<int>(group), static_cast<int>(mask));
  b.inBullet = true;
  if (pairBatch_) batchAdded_.push_back(b.body.get());
}

void BodyRegistry::RemoveCoreFromBullet(BodyState& b) {
  w_.contacts.RememberTouching(b.body.get());
  w_.world.removeRigidBody(b.body.get());
  b.inBullet = false;
}

void BodyRegistry::DropCore(BodyState& b) {
  if (!b.inBullet) return;
  const btBroadphaseProxy* h = b.body->getBroadphaseHandle();
  const btVector3 lo = h->m_aabbMin, hi = h->m_aabbMax;
  const bool solid = b.body->getCollisionShape() && b.body->getCollisionShape() != &Placeholder();
  RemoveCoreFromBullet(b);
  if (solid && !Quiet(b.rb->scene())) WakeAround(lo, hi, *b.rb->gameObject());
}

void BodyRegistry::RebuildBody(BodyState& b) {
  b.dirty = false;
  if (!b.inWorld) return;
  // The object's pose, kept through a change of the centre of mass.
  const bool fromBody = b.inBullet && b.motion == Motion::Dynamic && !b.motionChanged;
  btTransform objectPose = fromBody ? b.ObjectPoseFromBody() : PhysicsWorld::Impl::ObjectPose(*b.transform());
  if (!IsFinite(objectPose)) objectPose = b.ObjectPoseFromBody();
  bool wake = false;
  btVector3 lo, hi;
  if (b.inBullet) {
    if (b.body->getCollisionShape() && b.body->getCollisionShape() != &Placeholder()) {
      const btBroadphaseProxy* h = b.body->getBroadphaseHandle();
      lo = h->m_aabbMin;
      hi = h->m_aabbMax;
      wake = !Quiet(b.rb->scene());
    }
    RemoveCoreFromBullet(b);
  }
  std::unique_ptr<btCompoundShape> old = std::move(b.compound);
  btCollisionShape* shape;
  b.childColliders = false;
  for (ColliderState* c : b.solids)
    if (c->tr != b.transform()) b.childColliders = true;
  for (ColliderState* c : b.triggers)
    if (c->tr != b.transform()) b.childColliders = true;
  // The centre of mass: the solids' centres weighted by their volumes.
  btVector3 com(0, 0, 0);
  btScalar total = 0;
  for (const ColliderState* c : b.solids) {
    btScalar v = std::max(Volume(c->dims), btScalar(1e-9));
    com += c->local.getOrigin() * v;
    total += v;
  }
  if (total > 0) com /= total;
  const btVector3 oldCom = b.com;
  b.com = com;
  const btTransform toBody(btQuaternion::getIdentity(), -com);
  for (ColliderState* c : b.solids) c->bodyLocal = toBody * c->local;
  if (b.solids.empty()) {
    shape = &Placeholder();
  } else if (b.solids.size() == 1 && IsIdentity(b.solids[0]->bodyLocal)) {
    shape = b.solids[0]->shape.get();
    b.solids[0]->childIndex = 0;
  } else {
    // No inner tree: our compounds are small, and its ray test would allocate.
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
      b.compound->addChildShape(b.solids[i]->bodyLocal, b.solids[i]->shape.get());
      b.solids[i]->childIndex = static_cast<int>(i);
    }
    shape = b.compound.get();
  }
  b.body->setCollisionShape(shape);
  btTransform pose = b.BodyPoseFor(objectPose);
  b.body->setWorldTransform(pose);
  if (b.motion != Motion::Kinematic || b.motionChanged) {
    b.body->setInterpolationWorldTransform(pose);
  } else if (com != oldCom) {
    // Bullet measures a kinematic body's speed from its last pose: that pose moves to the new
    // centre of mass too, or the shift would count as a move of the body.
    const btTransform last = b.body->getInterpolationWorldTransform() * btTransform(btQuaternion::getIdentity(), -oldCom);
    b.body->setInterpolationWorldTransform(last * btTransform(btQuaternion::getIdentity(), com));
  }
  const bool switched = b.motionChanged;
  if (switched) {
    b.motionChanged = false;
    b.body->clearForces();
    if (b.motion == Motion::Kinematic) {
      // It follows its transform from here; Bullet measures its speed from this pose on.
      b.body->setLinearVelocity(btVector3(0, 0, 0));
      b.body->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
  SetSerials(b);
  // A kinematic body with no solid collider has nothing to do in Bullet: its triggers follow its
  // transform on their own. Its settings reach the Bullet body with the rebuild that brings it in.
  if (!b.solids.empty() || b.motion == Motion::Dynamic) {
    ApplyMotion(b);
    // A sleeping kinematic body is met by nothing that sleeps (a static trigger): its new shape
    // must be looked at once, as a move would be.
    if (b.motion == Motion::Kinematic) b.body->activate(true);
    AddCoreToBullet(b);
  }
  if (b.heldVelocity) {
    b.heldVelocity = false;
    btVector3 v = b.motion == Motion::Dynamic ? ToBt(b.rb->velocity_) : btVector3(0, 0, 0);
    btVector3 w = b.motion == Motion::Dynamic ? ToBt(b.rb->angularVelocity_) : btVector3(0, 0, 0);
    b.body->setLinearVelocity(v);
    b.body->setAngularVelocity(w);
    b.body->setInterpolationLinearVelocity(v);
    b.body->setInterpolationAngularVelocity(w);
  }
  // The pair filter looks at the motion: the triggers find their pairs again.
  for (ColliderState* t : b.triggers) {
    if (switched) {
      RemoveOwnObject(*t);
      AddOwnObject(*t);
    } else {
      MoveOwnObject(*t, objectPose * t->local);
    }
  }
  if (b.inBullet && b.motion == Motion::Dynamic) b.body->activate(true);
  if (b.motion == Motion::Kinematic && !b.triggers.empty()) {
    // Its triggers sleep when it does; out of Bullet nothing moves it here: they sleep now.
    if (b.inBullet) {
      w_.sync.MarkAwake(b);
    } else {
      b.body->forceActivationState(ISLAND_SLEEPING);
      SyncBodyTriggers(b, false);
    }
  }
  if (wake) WakeAround(lo, hi, *b.rb->gameObject());
  for (JointState* j : b.joints)
    if (!j->inBullet) jointsPending_ = true;
}

BodyState* BodyRegistry::FindOwner(const ColliderState& c) const {
  for (Transform* t = c.tr; t; t = t->parent())
    if (Rigidbody* r = RegisteredBodyOn(t->gameObject())) return &r->state();
  return nullptr;
}

void BodyRegistry::BuildShape(ColliderState& c) {
  const Collider& col = *c.col;
  Vec3 raw = c.tr->lossyScale();
  Vec3 s = Abs(raw);
  ShapeDims d;
  d.kind = col.shape();
  std::unique_ptr<btCollisionShape> shape;
  switch (d.kind) {
    case Collider::Shape::Box: {
      Vec3 size = Vec3::Scale(Abs(col.boxSize()), s) * 0.5f;
      btVector3 half(std::max(size.x, kMinExtent), std::max(size.y, kMinExtent), std::max(size.z, kMinExtent));
      auto box = std::make_unique<btBoxShape>(half);
      // The margin sits inside the box; a thin box needs a thin one.
      box->setMargin(std::min(kBoxMargin, 0.5f * std::min({half.x(), half.y(), half.z()})));
      d.half = half;
      shape = std::move(box);
      break;
    }
    case Collider::Shape::Sphere: {
      d.radius = std::max(std::fabs(col.shapeRadius()) * std::max({s.x, s.y, s.z}), kMinExtent);
      shape = std::make_unique<btSphereShape>(d.radius);
      break;
    }
    case Collider::Shape::Capsule: {
      d.axis = std::clamp(col.shapeDirection(), 0, 2);
      float side = std::max(s[(d.axis + 1) % 3], s[(d.axis + 2) % 3]);
      d.radius = std::max(std::fabs(col.shapeRadius()) * side, kMinExtent);
      float length = std::fabs(col.shapeHeight()) * s[d.axis];
      float cylinder = std::max(0.0f, length - 2.0f * d.radius);
      d.halfSegment = cylinder * 0.5f;
      if (d.axis == 0) shape = std::make_unique<btCapsuleShapeX>(d.radius, cylinder);
      else if (d.axis == 1) shape = std::make_unique<btCapsuleShape>(d.radius, cylinder);
      else shape = std::make_unique<btCapsuleShapeZ>(d.radius, cylinder);
      break;
    }
  }
  shape->setUserPointer(&c);  // read by the compound child filter
  c.dims = d;
  c.scale = raw;
  c.shape = std::move(shape);
}

void BodyRegistry::AddOwnObject(ColliderState& c) {
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  ReservePartners(c.info);
  o.setCollisionShape(c.shape.get());
  o.setUserPointer(&c.info);
  o.setUserIndex(static_cast<int>(c.serial));  // read by the pair scan without following pointers
  o.setUserIndex2(c.trigger ? 1 : 0);
  int flags = c.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  const PhysicMaterial& m = *c.col->sharedMaterial();
  o.setFriction(m.friction);
  o.setRestitution(m.bounciness);
  btTransform pose = c.owner ? c.owner->ObjectPoseFromBody() * c.local : ColliderPose(c);
  o.setWorldTransform(pose);
  o.setInterpolationWorldTransform(pose);
  // Statics sleep for good: Bullet then skips their pairs with sleeping bodies.
  bool awake = c.owner && c.owner->body && c.owner->body->isActive();
  // A body's trigger that is awake, or that its body's rebuild in this flush will place, gets the
  // bounds a step or that rebuild would give it (a step leaves them to us).
  w_.world.widenNext = c.owner && (c.owner->dirty || awake);
  // A batch's statics rest from the start (see EndPairBatch).
  w_.broadphase.restNext = pairBatch_ && !c.owner;
  w_.world.addCollisionObject(&o, static_cast<int>(1u << c.layer), static_cast<int>(FilterMask(c.layer)));
  o.forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
  if (pairBatch_) batchAdded_.push_back(&o);
}

void BodyRegistry::RemoveOwnObject(ColliderState& c) {
  w_.contacts.RememberTouching(c.object.get());
  const btBroadphaseProxy* h = c.object->getBroadphaseHandle();
  btVector3 lo = h->m_aabbMin, hi = h->m_aabbMax;
  w_.world.removeCollisionObject(c.object.get());
  // A static support that goes (or changes) wakes what rested on it.
  if (!c.trigger && !c.owner && !Quiet(c.go->scene())) WakeAround(lo, hi, *c.go);
}

void BodyRegistry::MoveOwnObject(ColliderState& c, const btTransform& pose) {
  c.object->setWorldTransform(pose);
  c.object->setInterpolationWorldTransform(pose);
  RefreshBounds(*c.object);
}

void BodyRegistry::RefreshBounds(btCollisionObject& o) {
  // The bounds Bullet would give it (its shape's, widened by the contact threshold): a trigger put
  // to sleep or placed where it already is (a level's thousands, as they arrive) keeps its place in
  // the tree, which Bullet would take it out of and put back.
  const btBroadphaseProxy* h = o.getBroadphaseHandle();
  // A moving dynamic body's bounds also reach ahead along its sweep: Bullet's update decides.
  const bool sweeps = o.getInternalType() == btCollisionObject::CO_RIGID_BODY && !o.isStaticOrKinematicObject();
  if (h && !sweeps) {
    btVector3 lo, hi;
    BulletWorld::StepBounds(o, lo, hi);
    auto same = [](const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); };
    if (same(lo, h->m_aabbMin) && same(hi, h->m_aabbMax)) return;
  }
  w_.world.updateSingleAabb(&o);
  Touched(&o);
}

void BodyRegistry::Attach(ColliderState& c, BodyState* owner) {
  if (owner && owner->dormant) {
    Revive(*owner);  // its walk of the tree claims this collider
    if (c.attached) return;
  }
  BuildShape(c);
  c.trigger = c.col->isTrigger();
  c.layer = c.go->layer();
  c.owner = owner;
  c.info.body = owner;
  if (owner) {
    if (c.tr == owner->transform()) {
      // On the body's own object: only the scaled centre is in between.
      c.local.setIdentity();
      c.local.setOrigin(ToBt(Vec3::Scale(c.col->center(), c.scale)));
    } else {
      owner->childColliders = true;
      c.local = PhysicsWorld::Impl::ObjectPose(*owner->transform()).inverse() * ColliderPose(c);
    }
    if (c.trigger) {
      c.listIndex = static_cast<int>(owner->triggers.size());
      owner->triggers.push_back(&c);
      AddOwnObject(c);
    } else {
      owner->solids.push_back(&c);
      MarkDirty(*owner);
    }
  } else {
    c.local.setIdentity();
    c.listIndex = static_cast<int>(statics.size());
    statics.push_back(&c);
    AddOwnObject(c);
  }
  c.attached = true;
  if (!owner) c.tr->hasChanged = false;  // its pose is read here: synced
}

void BodyRegistry::Detach(ColliderState& c, bool rebuildNow) {
  if (!c.attached) return;
  BodyState* owner = c.owner;
  if (!owner) {
    RemoveOwnObject(c);
    SwapRemove(statics, c.listIndex);
  } else if (c.trigger) {
    RemoveOwnObject(c);
    SwapRemove(owner->triggers, c.listIndex);
  } else {
    std::erase(owner->solids, &c);
    c.childIndex = -1;
    if (!rebuildNow) {
      MarkDirty(*owner);
    } else if (const Lifetime l = owner->rb->gameObject()->lifetime();
               l == Lifetime::Destroying || l == Lifetime::Gone || (l == Lifetime::DestroyPending && owner->motion == Motion::Kinematic)) {
      // The collider's shape may go right after, and the body with it (a level root's floors, one
      // collider after another as the tree is switched off): out of Bullet now, and rebuilt at the
      // next flush only if it is still there. A kinematic body's pose is its transform's either way.
      MarkDirty(*owner);
      DropCore(*owner);
    } else {
      // The collider's shape may go away right after: the body must stop using it now.
      RebuildBody(*owner);
    }
  }
  c.attached = false;
  c.owner = nullptr;
  c.info.body = nullptr;
  ++GenOf(c.serial).attach;
}

void BodyRegistry::SyncBodyTriggers(BodyState& b, bool active) {
  if (b.triggers.empty()) return;
  const btTransform pose = b.ObjectPoseFromBody();
  for (ColliderState* t : b.triggers) {
    t->object->setWorldTransform(pose * t->local);
    t->object->setInterpolationWorldTransform(t->object->getWorldTransform());
    t->object->forceActivationState(active ? ACTIVE_TAG : ISLAND_SLEEPING);
    RefreshBounds(*t->object);
  }
}

JointState* BodyRegistry::AddJoint(BodyState& parent, BodyState& child, const JointDef& def) {
  if (parent.dormant) Revive(parent);
  if (child.dormant) Revive(child);
  auto j = std::make_unique<JointState>();
  j->parent = &parent;
  j->child = &child;
  j->def = def;
  parent.joints.push_back(j.get());
  child.joints.push_back(j.get());
  joints_.push_back(std::move(j));
  jointsPending_ = true;
  return joints_.back().get();
}

void BodyRegistry::RemoveJoint(JointState* j) {
  if (!j) return;
  DropJointFromBullet(*j);
  if (j->parent) std::erase(j->parent->joints, j);
  if (j->child) std::erase(j->child->joints, j);
  std::erase_if(joints_, [j](const std::unique_ptr<JointState>& p) { return p.get() == j; });
}

void BodyRegistry::DropJointFromBullet(JointState& j) {
  if (!j.inBullet) return;
  w_.world.removeConstraint(j.constraint.get());
  j.inBullet = false;
}

void BodyRegistry::BuildJoints() {
  jointsPending_ = false;
  for (auto& j : joints_)
    if (!j->inBullet && j->parent && j->child && j->parent->inBullet && j->child->inBullet) BuildJoint(*j);
}

void BodyRegistry::BuildJoint(JointState& j) {
  if (!j.constraint) {
    // The joint sits at the child's origin, in the pose both bodies have now (the bind pose).
    btTransform parentPose = j.parent->body->getWorldTransform();
    btTransform childPose = j.child->body->getWorldTransform();
    Vec3 axisLocal = j.def.axis.normalized();
    if (axisLocal == Vec3::zero()) axisLocal = Vec3::right();
    // Bullet's cone twists about the frame's x axis, its hinge turns about z.
    Vec3 frameAxis = j.def.type == JointDef::Type::Hinge ? Vec3::forward() : Vec3::right();
    // Frames in the bodies' own frames, which sit at their centres of mass.
    btTransform frameAtChildOrigin(ToBt(Quat::FromToRotation(frameAxis, axisLocal)), btVector3(0, 0, 0));
    btTransform frameInChild = btTransform(btQuaternion::getIdentity(), -j.child->com) * frameAtChildOrigin;
    btTransform frameInParent = parentPose.inverse() * childPose * frameInChild;
    j.pivotInParent = frameInParent.getOrigin();
    j.pivotInChild = frameInChild.getOrigin();
    btRigidBody& a = *j.parent->body;
    btRigidBody& b = *j.child->body;
    switch (j.def.type) {
      case JointDef::Type::Fixed:
        j.constraint = std::make_unique<btFixedConstraint>(a, b, frameInParent, frameInChild);
        break;
      case JointDef::Type::Hinge: {
        auto h = std::make_unique<btHingeConstraint>(a, b, frameInParent, frameInChild);
        h->setLimit(j.def.lowDegrees * kDeg2Rad, j.def.highDegrees * kDeg2Rad);
        j.constraint = std::move(h);
        break;
      }
      case JointDef::Type::Cone: {
        auto c = std::make_unique<btConeTwistConstraint>(a, b, frameInParent, frameInChild);
        float swing = j.def.swingDegrees * kDeg2Rad;
        c->setLimit(swing, swing, j.def.twistDegrees * kDeg2Rad);
        j.constraint = std::move(c);
        break;
      }
    }
  }
  // A ragdoll pushed hard pulls its chain apart within the world's few iterations: joints get more.
  j.constraint->setOverrideNumSolverIterations(kJointIterations);
  w_.world.addConstraint(j.constraint.get(), true);  // joined parts never collide with each other
  j.inBullet = true;
}

void BodyRegistry::ProjectJoints() {
  auto gapOf = [](const JointState& j) {
    return j.parent->body->getWorldTransform() * j.pivotInParent - j.child->body->getWorldTransform() * j.pivotInChild;
  };
  auto moving = [](const JointState& j) {
    return j.inBullet && (j.child->motion == Motion::Dynamic || j.parent->motion == Motion::Dynamic) &&
           (j.child->body->isActive() || j.parent->body->isActive());
  };
  bool open = false;
  for (const auto& j : joints_)
    if (moving(*j) && gapOf(*j).length2() > kJointSlack * kJointSlack) open = true;
  if (!open) return;
  // A part pressed against something that does not give way (a wall, the ground, a kinematic
  // floor) stays where the contacts left it; its free neighbours come to it instead, so closing a
  // joint never pushes a part into a building.
  for (const auto& j : joints_)
    for (BodyState* b : {j->parent, j->child}) b->braced = false, b->braceDepth = 0;
  const int manifolds = w_.dispatcher.getNumManifolds();
  btPersistentManifold** all = w_.dispatcher.getInternalManifoldPointer();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold& m = *all[i];
    if (m.getNumContacts() == 0) continue;
    const btCollisionObject* objects[2] = {m.getBody0(), m.getBody1()};
    for (int k = 0; k < 2; ++k) {
      const ProxyInfo* info = InfoOf(objects[k]);
      if (!info || !info->body || !info->body->puppet || !objects[1 - k]->isStaticOrKinematicObject()) continue;
      BodyState& part = *info->body;
      btScalar deepest = part.braced ? part.braceDepth : 0;
      for (int c = 0; c < m.getNumContacts(); ++c) {
        const btManifoldPoint& p = m.getContactPoint(c);
        if (p.getDistance() > 0 || (part.braced && p.getDistance() >= deepest)) continue;
        part.braced = true;
        deepest = p.getDistance();
        part.braceNormal = k == 0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
      }
      part.braceDepth = deepest;
    }
  }
  auto share = [](const BodyState& b, bool ignoreBraces) -> btScalar {
    if (b.motion != Motion::Dynamic || (b.braced && !ignoreBraces)) return 0;
    return b.body->getInvMass();
  };
  // A free part between two braced ones may not reach both: the later passes move braced parts too.
  for (int pass = 0; pass < kProjectionPasses; ++pass) {
    const bool ignoreBraces = pass >= kProjectionPasses / 2;
    bool moved = false;
    for (const auto& jp : joints_) {
      JointState& j = *jp;
      if (!moving(j)) continue;
      const btVector3 gap = gapOf(j);
      if (gap.length2() < kJointSlack * kJointSlack) continue;
      btScalar wp = share(*j.parent, ignoreBraces), wc = share(*j.child, ignoreBraces);
      if (wp + wc <= 0) wp = share(*j.parent, true), wc = share(*j.child, true);  // both braced
      if (wp + wc <= 0) continue;
      for (auto [b, move] : {std::pair{j.parent, -gap * (wp / (wp + wc))}, std::pair{j.child, gap * (wc / (wp + wc))}}) {
        // Never deeper into what a part rests on.
        if (b->braced && move.dot(b->braceNormal) < 0) move -= b->braceNormal * move.dot(b->braceNormal);
        if (move.length2() < kJointSlack * kJointSlack * btScalar(1e-2)) continue;
        btTransform pose = b->body->getWorldTransform();
        pose.setOrigin(pose.getOrigin() + move);
        b->body->setWorldTransform(pose);
        b->body->setInterpolationWorldTransform(pose);
        if (!b->body->isActive()) b->body->activate(true);  // so its pose is written back
        w_.world.updateSingleAabb(b->body.get());
      }
      moved = true;
    }
    if (!moved) break;
  }
}

void BodyRegistry::WakeAround(const btVector3& lo, const btVector3& hi, const GameObject& leaving) {
  if (leaving.destroyPending()) laterWakes_.push_back({lo, hi});
  else w_.sync.WakeAround(lo, hi);
}

void BodyRegistry::Flush() {
  if (pendingBodies_.empty() && pendingColliders_.empty() && dirtyBodies_.empty() && !jointsPending_ &&
      heldForces_.empty() && laterWakes_.empty())
    return;
  // What rested on a destroyed tree, once the whole tree is out of Bullet and before anything new
  // comes in: the walks then meet only what stays.
  w_.sync.WakeAround(laterWakes_);
  laterWakes_.clear();
  // Slots emptied by a destroy do not count: a tree that went leaves thousands, and a batch's walks
  // cover the whole moving set.
  if (pendingBodies_.size() + pendingColliders_.size() >= kPairBatch &&
      std::ranges::count_if(pendingBodies_, std::identity{}) + std::ranges::count_if(pendingColliders_, std::identity{}) >=
          static_cast<std::ptrdiff_t>(kPairBatch))
    BeginPairBatch();
  // Bodies first, so that the colliders below them find them.
  for (size_t i = 0; i < pendingBodies_.size(); ++i) {
    BodyState* b = pendingBodies_[i];
    if (!b) continue;
    b->queued = false;
    if (!b->registered || b->inWorld || b->dormant) continue;
    if (CanWait(*b)) MakeDormant(*b);
    else AddBody(*b);
  }
  pendingBodies_.clear();
  for (size_t i = 0; i < pendingColliders_.size(); ++i) {
    ColliderState* c = pendingColliders_[i];
    if (!c) continue;
    c->queued = false;
    if (c->registered && !c->attached) Attach(*c, FindOwner(*c));
  }
  pendingColliders_.clear();
  for (size_t i = 0; i < dirtyBodies_.size(); ++i) {
    BodyState* b = dirtyBodies_[i];
    if (!b) continue;
    b->listedDirty = false;
    if (b->dirty) RebuildBody(*b);
  }
  dirtyBodies_.clear();
  if (pairBatch_) EndPairBatch();
  if (jointsPending_) BuildJoints();
  if (!heldForces_.empty()) ApplyHeldForces();
}

void BodyRegistry::ReservePlayRoom(int bodies) {
  const auto n = static_cast<size_t>(std::max(bodies, 0));
  // What one body entering Bullet with a box takes, and partner lists growing in a pile: fewer
  // objects reach each doubling (a bot's level 10 run, ~220 dynamic bodies at most, grew ~80
  // lists past 16 entries; a level 12 run with a grown player over a pile grew ~45 past 64).
  constexpr size_t kPartner = sizeof(btBroadphaseProxy*);
  const std::pair<size_t, size_t> needs[] = {
      {sizeof(ColliderState*), n},  // its solids list
      {sizeof(btRigidBody), n},  // an intact piece gets its Bullet body only when let go of
      {std::max(sizeof(btBoxShape), sizeof(btCapsuleShape)), n},
      {sizeof(btSphereShape), n / 8},
      {sizeof(btDbvtProxy), n},
      {sizeof(btDbvtNode), 2 * n},  // a leaf and the branch above it
      {kReservedPartners * kPartner, n},
      {2 * kReservedPartners * kPartner, n},
      {4 * kReservedPartners * kPartner, n / 2},
      {8 * kReservedPartners * kPartner, n / 4},
      {16 * kReservedPartners * kPartner, n / 8},
      {32 * kReservedPartners * kPartner, n / 8},
      // Bullet's island lists (the bodies and manifolds of the step's largest islands, five arrays)
      // double in a busy step: a building's 144 pieces let go of at once are one island that takes
      // them to 16 KB. 1 KB is also the stack each new proxy's pair search takes and gives back (a
      // pile's level 12 run needed ~20 at once).
      {1024, 24},
      {2048, 8},
      {4096, 8},
      {8192, 4},
      {16384, 4},
  };
  // Sizes sharing a 16-byte class add up.
  constexpr size_t kStep = 16, kClasses = BulletHeap::kMaxPooled / kStep + 1;
  size_t perClass[kClasses] = {};
  for (const auto& [size, count] : needs) {
    const size_t cls = (size + kStep - 1) / kStep;
    if (cls < kClasses) perClass[cls] += count;
  }
  BlockPool& pool = BulletHeap::pool();
  for (size_t cls = 1; cls < kClasses; ++cls)
    if (perClass[cls]) pool.Reserve(cls * kStep, perClass[cls]);
  // A piece let go of moves from the kinematic list to the dynamic one.
  dynamics.reserve(dynamics.size() + n);
  kinematics.reserve(kinematics.size() + n / 4);
  statics.reserve(statics.size() + n / 4);
  for (auto* list : {&pendingBodies_, &dirtyBodies_}) list->reserve(std::max(list->capacity(), n));
  pendingColliders_.reserve(std::max(pendingColliders_.capacity(), 2 * n));
  heldForces_.reserve(std::max(heldForces_.capacity(), n));
  laterWakes_.reserve(std::max(laterWakes_.capacity(), n / 4));
  scratchColliders_.reserve(std::max(scratchColliders_.capacity(), size_t{64}));
  nestedStack_.reserve(std::max(nestedStack_.capacity(), size_t{256}));
}

void BodyRegistry::BeginPairBatch() {
  pairBatch_ = true;
  w_.broadphase.m_deferedcollide = true;
}

void BodyRegistry::EndPairBatch() {
  pairBatch_ = false;
  const uint32_t batch = ++batchSerial_;
  // The bounds the next step gives what is awake (the contact margin added), so that the step
  // finds them unchanged and does not search again; sleepers keep the bounds they came in with.
  btDbvtBroadphase& bp = w_.broadphase;
  for (btCollisionObject* o : batchAdded_) {
    btBroadphaseProxy* h = o->getBroadphaseHandle();
    auto* info = const_cast<ProxyInfo*>(InfoOf(o));
    if (!h || !info || info->batch == batch) continue;  // gone again, or listed twice
    info->batch = batch;
    info->fresh = IsTrigger(info) || (!info->collider && MotionOf(info) == Motion::Dynamic);
    if (o->isActive()) RefreshBounds(*o);
    // Statics and kinematic bodies of a new level (a street's walls and floors) rest from the
    // start (they are made there): the walks below then never meet their thousands of pairs with
    // each other. A step leaves their bounds alone (BulletWorld::updateAabbs).
    auto* proxy = static_cast<btDbvtProxy*>(h);
    if (o->isStaticOrKinematicObject() && !IsTrigger(info)) Rest(bp, proxy);
    if (!info->fresh) continue;
    if (proxy->stage == btDbvtBroadphase::STAGECOUNT) freshTree_.insert(proxy->leaf->volume, h);
    else freshMoving_.push_back(proxy);
  }
  batchAdded_.clear();
  bp.m_deferedcollide = false;
  // What moves is mostly the batch's own triggers and dynamic bodies (the rest of the world has
  // come to rest): the moving tree then serves as theirs. Otherwise they get a tree of their own.
  const bool movingIsFresh = bp.m_sets[0].m_leaves <= static_cast<int>(freshMoving_.size() + freshMoving_.size() / 4);
  if (!movingIsFresh)
    for (btDbvtProxy* p : freshMoving_) freshTree_.insert(p->leaf->volume, p);
  freshMoving_.clear();
  // Solids pair only with a dynamic body or a trigger: the batch's own solids (a level's
  // thousands of floors and walls) are met from the side of the triggers and dynamic bodies, the
  // batch's and those already in the world, never walked against each other or the statics.
  auto other = [&](btCollisionObject* o) {
    btBroadphaseProxy* h = o->getBroadphaseHandle();
    auto* info = const_cast<ProxyInfo*>(InfoOf(o));
    if (!h || !info || info->batch == batch) return;
    // A trigger waiting to be destroyed starts no pair with what is new.
    if (IsTrigger(info) && Leaving(*info)) {
      info->leftOut = true;
      return;
    }
    othersTree_.insert(static_cast<btDbvtProxy*>(h)->leaf->volume, h);
  };
  for (BodyState* b : dynamics) {
    if (b->inBullet) other(b->body.get());
    for (ColliderState* t : b->triggers) other(t->object.get());
  }
  for (BodyState* b : kinematics)
    for (ColliderState* t : b->triggers) other(t->object.get());
  for (ColliderState* c : statics)
    if (c->trigger) other(c->object.get());
  using From = BatchPairFinder::From;
  BatchPairFinder fresh(bp, batch, From::Fresh), moving(bp, batch, From::Moving), others(bp, batch, From::Others);
  for (btDbvt& set : bp.m_sets) {
    if (movingIsFresh) set.collideTTpersistentStack(set.m_root, bp.m_sets[0].m_root, moving);
    set.collideTTpersistentStack(set.m_root, freshTree_.m_root, fresh);
    set.collideTTpersistentStack(set.m_root, othersTree_.m_root, others);
  }
  for (btDbvt* t : {&freshTree_, &othersTree_}) {
    t->clear();
    t->m_leaves = 0;  // which clear leaves as it was
  }
  bp.m_needcleanup = true;
}

void BodyRegistry::Rejoin(ProxyInfo& info, btCollisionObject* object) {
  info.leftOut = false;
  btBroadphaseProxy* h = object ? object->getBroadphaseHandle() : nullptr;
  if (!h) return;
  btDbvtBroadphase& bp = w_.broadphase;
  PairFinder finder(bp);
  for (btDbvt& set : bp.m_sets) set.collideTTpersistentStack(set.m_root, static_cast<btDbvtProxy*>(h)->leaf, finder);
}

void BodyRegistry::LayerChanged(GameObject& go) {
  for (const auto& comp : go.components()) {
    auto* col = Collider::Of(comp.get());
    if (!col) continue;
    ColliderState& c = col->state();
    if (c.world != &w_ || !c.attached || c.layer == go.layer()) continue;
    c.layer = go.layer();
    if (!c.owner || c.trigger) {
      RemoveOwnObject(c);
      AddOwnObject(c);
      if (!c.owner) {
        const btBroadphaseProxy* h = c.object->getBroadphaseHandle();
        w_.sync.WakeAround(h->m_aabbMin, h->m_aabbMax, c.trigger);
      }
    } else if (c.owner->inBullet && !c.owner->dirty) {
      RemoveCoreFromBullet(*c.owner);
      AddCoreToBullet(*c.owner);
      if (c.owner->motion == Motion::Dynamic) c.owner->body->activate(true);
    }
  }
}

void BodyRegistry::ReportNonFinite(BodyState& b, const char* what, Vec3 value) {
  if (b.reportedNonFinite) return;
  b.reportedNonFinite = true;
  Log::Error("Rigidbody on \"{}\": non-finite {} ({}, {}, {}); the body is reset to rest", b.rb->gameObject()->Path(),
             what, value.x, value.y, value.z);
}

void BodyRegistry::ResetToRest(BodyState& b) {
  b.rb->velocity_ = Vec3::zero();
  b.rb->angularVelocity_ = Vec3::zero();
  if (!b.inBullet) return;
  btRigidBody& body = *b.body;
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.clearForces();
  btTransform pose = PhysicsWorld::Impl::ObjectPose(*b.transform());
  if (IsFinite(pose) && !IsFinite(body.getWorldTransform())) {
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    w_.world.updateSingleAabb(&body);
  }
}

ColliderState* BodyRegistry::ColliderOf(const ProxyInfo* info, int childIndex) const {
  if (!info) return nullptr;
  if (info->collider) return info->collider;
  const BodyState* b = info->body;
  if (!b || b->solids.empty()) return nullptr;
  if (!b->compound) return b->solids.front();
  if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) return nullptr;
  return b->solids[static_cast<size_t>(childIndex)];
}

}  // namespace cr::physics
