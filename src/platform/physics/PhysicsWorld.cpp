#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/base/Log.h"
#include "platform/data/Project.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RagdollPuppet.h"
#include "platform/physics/Rigidbody.h"

namespace cr {
using namespace physics;

namespace {

// Pools sized for the city's busiest moment (thousands of debris contacts), so that a step or a
// query never falls back to the heap.
constexpr int kManifoldPool = 16384;
constexpr int kAlgorithmPool = 16384;
// The mark a manifold carries while its pair touches. Bullet builds every manifold with 0 in this
// field and never reads it again (only its serialiser does).
constexpr int kTouchingMark = 0x70C4;
// A body without solid colliders still needs a shape to carry its mass; it never collides.
constexpr float kPlaceholderRadius = 0.25f;
// A kinematic body whose transform moves farther than this in one step was put there, not driven
// there (250 m/s at 50 steps a second, far above anything in the city): it arrives at rest.
constexpr float kKinematicTeleportDistance = 5.0f;

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageBounciness(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

btDefaultCollisionConstructionInfo ConstructionInfo() {
  btDefaultCollisionConstructionInfo ci;
  ci.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  ci.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  return ci;
}

const ProxyInfo* InfoOf(const btCollisionObject* o) { return static_cast<const ProxyInfo*>(o->getUserPointer()); }
Motion MotionOf(const ProxyInfo* i) { return i->body ? i->body->motion : Motion::Static; }
bool IsTrigger(const ProxyInfo* i) { return i->collider && i->collider->trigger; }

bool IsIdentity(const btTransform& t) {
  return t.getOrigin().length2() < btScalar(1e-12) && std::fabs(t.getRotation().getW()) > btScalar(1.0 - 1e-7);
}

bool SamePose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] && a.getBasis()[1] == b.getBasis()[1] &&
         a.getBasis()[2] == b.getBasis()[2];
}

bool IsFinite(const btTransform& t) {
  return physics::IsFinite(t.getOrigin()) && physics::IsFinite(t.getBasis()[0]) && physics::IsFinite(t.getBasis()[1]) &&
         physics::IsFinite(t.getBasis()[2]);
}

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

Rigidbody* RegisteredBodyOn(const GameObject* go) {
  for (const auto& comp : go->components())
    if (auto* r = dynamic_cast<Rigidbody*>(comp.get()); r && r->state().registered) return r;
  return nullptr;
}

template <class T>
void SwapRemove(std::vector<T*>& list, int& index) {
  if (index < 0) return;
  size_t i = static_cast<size_t>(index);
  list[i] = list.back();
  list.pop_back();
  if (i < list.size()) list[i]->listIndex = static_cast<int>(i);
  index = -1;
}

// Collects Bullet objects whose bounds meet a box, without allocating.
template <class F>
struct LeafVisitor : btDbvt::ICollide {
  explicit LeafVisitor(F& f) : fn(f) {}
  void Process(const btDbvtNode* leaf) override {
    auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
    fn(proxy);
  }
  F& fn;
};

uint64_t PairKey(uint32_t lo, uint32_t hi) { return (static_cast<uint64_t>(lo) << 32) | hi; }

}  // namespace

// --- states ------------------------------------------------------------------------------------

namespace physics {

namespace {
std::vector<SerialGen>& Generations() {
  static std::vector<SerialGen> generations(1);
  return generations;
}
}  // namespace

SerialGen& GenOf(uint32_t serial) { return Generations()[serial]; }

bool PairRecord::Current() const {
  return !dead && GenOf(static_cast<uint32_t>(key >> 32)).life == genA.life &&
         GenOf(static_cast<uint32_t>(key & 0xFFFFFFFFu)).life == genB.life;
}

bool PairRecord::Asleep() const {
  return GenOf(static_cast<uint32_t>(key >> 32)).attach == genA.attach &&
         GenOf(static_cast<uint32_t>(key & 0xFFFFFFFFu)).attach == genB.attach && !objA->isActive() &&
         !objB->isActive();
}

ColliderState::ColliderState(Collider& c) : col(&c) {
  static uint32_t next = 0;
  serial = ++next;
  auto& g = Generations();
  if (serial >= g.size()) g.resize(std::max<size_t>(serial + 1, g.size() * 2));  // room now, not in a step
  info.collider = this;
}

ColliderState::~ColliderState() {
  if (world) world->UnregisterCollider(*this);
}

BodyState::BodyState(Rigidbody& r) : rb(&r) { info.body = this; }

BodyState::~BodyState() {
  if (world) world->UnregisterBody(*this);
}


bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const ProxyInfo* a = InfoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
  const ProxyInfo* b = InfoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) return true;
  if (a->body && a->body == b->body) return false;
  Motion ma = MotionOf(a), mb = MotionOf(b);
  if (IsTrigger(a) || IsTrigger(b)) {
    if (ma == Motion::Static && mb == Motion::Static) return false;
  } else if (ma != Motion::Dynamic && mb != Motion::Dynamic) {
    return false;
  }
  if (a->body && b->body && a->body->puppet && a->body->puppet == b->body->puppet &&
      !a->body->puppet->internalCollisions())
    return false;
  return true;
}

}  // namespace physics

// --- world -------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(const Project& p)
    : project(p),
      config(ConstructionInfo()),
      dispatcher(&config),
      world(&dispatcher, &broadphase, &solver, &config),
      gravity(p.gravity) {
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(ToBt(gravity));
  world.getSolverInfo().m_numIterations = std::max(1, p.solverIterations);
  // Sleeping and static objects keep their bounds; we refresh them when we move them.
  world.setForceUpdateAllAabbs(false);
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageBounciness;
  nodeStack.reserve(256);
  // Bullet grows its ray stack on first use; grow it now, not in a query.
  for (int i = 0; i < broadphase.m_rayTestStacks.size(); ++i) broadphase.m_rayTestStacks[i].reserve(512);
  for (auto* v : {&prevTriggers, &curTriggers, &scanTriggers, &newContacts}) v->reserve(256);
  stillTouching.reserve(64);
  events.reserve(256);
  toClear.reserve(256);
}

PhysicsWorld::Impl::~Impl() {
  // Components outlive the world only if a scene is torn down oddly; cut them loose cleanly.
  destroying = true;
  ++quietRemovals;
  for (auto& j : joints) DropJointFromBullet(*j);
  for (BodyState* b : std::vector<BodyState*>(dynamics)) UnregisterBody(*b);
  for (BodyState* b : std::vector<BodyState*>(kinematics)) UnregisterBody(*b);
  for (ColliderState* c : std::vector<ColliderState*>(statics)) UnregisterCollider(*c);
  for (BodyState* b : pendingBodies) b->world = nullptr, b->queued = false, b->registered = false;
  for (ColliderState* c : pendingColliders) c->world = nullptr, c->queued = false, c->registered = false;
}

uint32_t PhysicsWorld::Impl::FilterMask(int layer) const {
  return project.collisionMasks[static_cast<size_t>(layer)];
}

btTransform PhysicsWorld::Impl::ObjectPose(const Transform& t) {
  return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

btTransform PhysicsWorld::Impl::ColliderPose(const ColliderState& c) const {
  const Transform* t = c.tr;
  return btTransform(ToBt(t->rotation()), ToBt(t->TransformPoint(c.col->center())));
}

void PhysicsWorld::Impl::Queue(ColliderState& c) {
  if (c.queued) return;
  c.queued = true;
  pendingColliders.push_back(&c);
}

void PhysicsWorld::Impl::Queue(BodyState& b) {
  if (b.queued) return;
  b.queued = true;
  pendingBodies.push_back(&b);
}

// --- registration ------------------------------------------------------------------------------

void PhysicsWorld::Impl::RegisterBody(BodyState& b) {
  b.world = this;
  b.tr = b.rb->transform();
  b.registered = true;
  Queue(b);
}

void PhysicsWorld::Impl::UnregisterBody(BodyState& b) {
  ++quietRemovals;
  b.registered = false;
  if (b.queued) {
    std::erase(pendingBodies, &b);
    b.queued = false;
  }
  if (b.inWorld) RemoveBody(b);
  if (b.dirty) {
    std::erase(dirtyBodies, &b);
    b.dirty = false;
  }
  // Joints keep their records (the puppet removes them) but lose this body for good.
  for (JointState* j : b.joints) {
    DropJointFromBullet(*j);
    j->constraint.reset();
    if (j->parent == &b) j->parent = nullptr;
    if (j->child == &b) j->child = nullptr;
  }
  b.joints.clear();
  b.world = nullptr;
  --quietRemovals;
}

void PhysicsWorld::Impl::RegisterCollider(ColliderState& c) {
  c.world = this;
  c.registered = true;
  c.go = c.col->gameObject();
  c.tr = c.col->transform();
  Queue(c);
}

void PhysicsWorld::Impl::UnregisterCollider(ColliderState& c) {
  c.registered = false;
  if (c.queued) {
    std::erase(pendingColliders, &c);
    c.queued = false;
  }
  ++quietRemovals;
  Detach(c, true);
  --quietRemovals;
  Depart(c);
  ++GenOf(c.serial).life;  // whatever still remembers this collider now reads it as gone
  // The survivor's exit handler may have switched the collider back on: it is queued again then.
  if (!c.registered) c.world = nullptr;
}

void PhysicsWorld::Impl::BodySettingsChanged(BodyState& b) {
  if (!b.inWorld) return;
  Motion now = b.rb->isKinematic() ? Motion::Kinematic : Motion::Dynamic;
  if (now == b.motion && b.inBullet) {
    // Mass, drag, gravity: Bullet takes them on a body in the world.
    ApplyMotion(b);
    if (b.motion == Motion::Dynamic) b.body->activate(true);
    return;
  }
  if (b.inBullet) RemoveCoreFromBullet(b);
  if (now != b.motion) {
    UnlistBody(b);
    b.motion = now;
    SetLists(b);
    if (now == Motion::Kinematic) {
      // It follows its transform from here; Bullet measures its speed from this pose on.
      b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
      b.body->setLinearVelocity(btVector3(0, 0, 0));
      b.body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
      // The speed Bullet measured from the last transform moves is not the body's own: a piece
      // of a moving building let go of starts at rest where its transform is.
      btTransform pose = ObjectPose(*b.transform());
      if (IsFinite(pose)) {
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
      }
      const btVector3 zero(0, 0, 0);
      b.body->setLinearVelocity(zero);
      b.body->setAngularVelocity(zero);
      b.body->setInterpolationLinearVelocity(zero);
      b.body->setInterpolationAngularVelocity(zero);
      b.body->clearForces();
    }
    nestedDirty = true;
    // The pair filter looks at the motion: let the triggers find their pairs again.
    for (ColliderState* t : b.triggers) {
      RemoveOwnObject(*t);
      AddOwnObject(*t);
    }
  }
  ApplyMotion(b);
  AddCoreToBullet(b);
  if (b.motion == Motion::Dynamic) b.body->activate(true);
}

void PhysicsWorld::Impl::ColliderChanged(ColliderState& c) {
  if (!c.registered) return;
  Detach(c, true);
  Queue(c);
}

void PhysicsWorld::Impl::RefreshPairs(BodyState& b) {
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

// --- bodies ------------------------------------------------------------------------------------

void PhysicsWorld::Impl::SetLists(BodyState& b) {
  auto& list = b.motion == Motion::Dynamic ? dynamics : kinematics;
  b.listIndex = static_cast<int>(list.size());
  list.push_back(&b);
}

void PhysicsWorld::Impl::UnlistBody(BodyState& b) {
  auto& list = b.motion == Motion::Dynamic ? dynamics : kinematics;
  SwapRemove(list, b.listIndex);
  if (b.nested) nestedDirty = true;
}

void PhysicsWorld::Impl::UpdateNested(BodyState& b) {
  bool nested = false;
  int depth = 0;
  for (Transform* t = b.transform()->parent(); t; t = t->parent()) {
    ++depth;
    if (!nested && RegisteredBodyOn(t->gameObject())) nested = true;
  }
  if (nested != b.nested || depth != b.depth) {
    b.nested = nested;
    b.depth = depth;
    nestedDirty = true;
  }
}

void PhysicsWorld::Impl::AddBody(BodyState& b) {
  Rigidbody& rb = *b.rb;
  if (!b.body) {
    b.placeholder = std::make_unique<btSphereShape>(kPlaceholderRadius);
    btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, b.placeholder.get());
    b.body = std::make_unique<btRigidBody>(ci);
    b.body->setUserPointer(&b.info);
  }
  b.motion = rb.isKinematic() ? Motion::Kinematic : Motion::Dynamic;
  b.layer = rb.gameObject()->layer();
  btTransform pose = ObjectPose(*b.transform());
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  btVector3 v = b.motion == Motion::Dynamic ? ToBt(rb.velocity_) : btVector3(0, 0, 0);
  btVector3 w = b.motion == Motion::Dynamic ? ToBt(rb.angularVelocity_) : btVector3(0, 0, 0);
  b.body->setLinearVelocity(v);
  b.body->setAngularVelocity(w);
  b.body->setInterpolationLinearVelocity(v);
  b.body->setInterpolationAngularVelocity(w);
  b.body->clearForces();
  b.body->forceActivationState(ACTIVE_TAG);
  b.body->setDeactivationTime(0);
  b.wasActive = true;
  b.inWorld = true;
  SetLists(b);
  UpdateNested(b);
  b.childColliders = false;
  ClaimColliders(b, b.transform());
  if (!b.dirty) {
    b.dirty = true;
    dirtyBodies.push_back(&b);
  }
  if (!b.joints.empty()) jointsPending = true;
}

void PhysicsWorld::Impl::ClaimColliders(BodyState& b, Transform* t) {
  GameObject* go = t->gameObject();
  if (t != b.transform()) {
    if (Rigidbody* r = RegisteredBodyOn(go)) {
      // A body of its own below us: its subtree is its own, but it is nested now.
      if (r->state().inWorld) UpdateNested(r->state());
      return;
    }
  }
  for (const auto& comp : go->components()) {
    auto* col = dynamic_cast<Collider*>(comp.get());
    if (!col) continue;
    ColliderState& c = col->state();
    if (!c.registered || c.owner == &b) continue;
    if (c.attached) Detach(c, false);
    Attach(c, &b);
  }
  for (Transform* child : t->children()) ClaimColliders(b, child);
}

void PhysicsWorld::Impl::ReleaseColliders(BodyState& b) {
  scratchColliders.assign(b.solids.begin(), b.solids.end());
  scratchColliders.insert(scratchColliders.end(), b.triggers.begin(), b.triggers.end());
  for (ColliderState* c : scratchColliders) {
    Detach(*c, false);
    if (c->registered) Queue(*c);
  }
  scratchColliders.clear();
}

void PhysicsWorld::Impl::RemoveBody(BodyState& b) {
  Rigidbody& rb = *b.rb;
  if (b.inBullet && b.motion == Motion::Dynamic) {
    rb.velocity_ = ToVec(b.body->getLinearVelocity());
    rb.angularVelocity_ = ToVec(b.body->getAngularVelocity());
  }
  for (JointState* j : b.joints) DropJointFromBullet(*j);
  if (b.inBullet) RemoveCoreFromBullet(b);
  ReleaseColliders(b);
  UnlistBody(b);
  b.inWorld = false;
  // Bodies below may have lost the ancestor that made them nested.
  std::vector<Transform*> stack(b.transform()->children().begin(), b.transform()->children().end());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    if (Rigidbody* r = RegisteredBodyOn(t->gameObject()); r && r->state().inWorld) UpdateNested(r->state());
    stack.insert(stack.end(), t->children().begin(), t->children().end());
  }
}

void PhysicsWorld::Impl::ApplyMotion(BodyState& b) {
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
  body.setGravity(b.motion == Motion::Dynamic && rb.useGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
  // Drag d slows a body as 1 / (1 + d·dt) per step; Bullet's damping k as (1 − k)^dt. They agree
  // for small steps when k = 1 − e^(−d).
  body.setDamping(1.0f - std::exp(-rb.drag()), 1.0f - std::exp(-rb.angularDrag()));
  body.setAngularFactor(rb.freezeRotation() ? 0.0f : 1.0f);
  body.updateInertiaTensor();
  const PhysicMaterial& m = b.solids.empty() ? *PhysicMaterial::Default() : *b.solids.front()->col->sharedMaterial();
  body.setFriction(m.friction);
  body.setRestitution(m.bounciness);
}

void PhysicsWorld::Impl::SetSerials(BodyState& b) {
  // One solid collider: its serial; a compound: 0, the part is found from the contact.
  b.body->setUserIndex(b.solids.size() == 1 && !b.compound ? static_cast<int>(b.solids[0]->serial) : 0);
  b.body->setUserIndex2(0);
}

void PhysicsWorld::Impl::AddCoreToBullet(BodyState& b) {
  bool solid = !b.solids.empty();
  int group = solid ? static_cast<int>(1u << b.layer) : 0;
  int mask = solid ? static_cast<int>(FilterMask(b.layer)) : 0;
  world.addRigidBody(b.body.get(), group, mask);
  b.inBullet = true;
}

void PhysicsWorld::Impl::RemoveCoreFromBullet(BodyState& b) {
  RememberTouching(b.body.get());
  world.removeRigidBody(b.body.get());
  b.inBullet = false;
}

void PhysicsWorld::Impl::RebuildBody(BodyState& b) {
  b.dirty = false;
  if (!b.inWorld) return;
  if (b.inBullet) RemoveCoreFromBullet(b);
  std::unique_ptr<btCompoundShape> old = std::move(b.compound);
  btCollisionShape* shape;
  b.childColliders = false;
  for (ColliderState* c : b.solids)
    if (c->tr != b.transform()) b.childColliders = true;
  for (ColliderState* c : b.triggers)
    if (c->tr != b.transform()) b.childColliders = true;
  if (b.solids.empty()) {
    shape = b.placeholder.get();
  } else if (b.solids.size() == 1 && IsIdentity(b.solids[0]->local)) {
    shape = b.solids[0]->shape.get();
    b.solids[0]->childIndex = 0;
  } else {
    // No inner tree: our compounds are small, and its ray test would allocate.
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
      b.compound->addChildShape(b.solids[i]->local, b.solids[i]->shape.get());
      b.solids[i]->childIndex = static_cast<int>(i);
    }
    shape = b.compound.get();
  }
  b.body->setCollisionShape(shape);
  SetSerials(b);
  ApplyMotion(b);
  AddCoreToBullet(b);
  if (b.motion == Motion::Dynamic) b.body->activate(true);
  for (JointState* j : b.joints)
    if (!j->inBullet) jointsPending = true;
}

// --- colliders ---------------------------------------------------------------------------------

BodyState* PhysicsWorld::Impl::FindOwner(const ColliderState& c) const {
  for (Transform* t = c.tr; t; t = t->parent())
    if (Rigidbody* r = RegisteredBodyOn(t->gameObject())) return &r->state();
  return nullptr;
}

void PhysicsWorld::Impl::BuildShape(ColliderState& c) {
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
  c.dims = d;
  c.scale = raw;
  c.shape = std::move(shape);
}

void PhysicsWorld::Impl::AddOwnObject(ColliderState& c) {
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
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
  btTransform pose = c.owner && c.owner->inBullet ? c.owner->body->getWorldTransform() * c.local : ColliderPose(c);
  o.setWorldTransform(pose);
  o.setInterpolationWorldTransform(pose);
  world.addCollisionObject(&o, static_cast<int>(1u << c.layer), static_cast<int>(FilterMask(c.layer)));
  // Statics sleep for good: Bullet then skips their pairs with sleeping bodies.
  bool awake = c.owner && c.owner->body && c.owner->body->isActive();
  o.forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::RemoveOwnObject(ColliderState& c) {
  RememberTouching(c.object.get());
  world.removeCollisionObject(c.object.get());
}

void PhysicsWorld::Impl::RememberTouching(const btCollisionObject* o) {
  if (quietRemovals > 0) return;
  // Bullet keeps no list of an object's manifolds: this walks all of them, as its own removal does.
  const int n = dispatcher.getNumManifolds();
  btPersistentManifold** manifolds = dispatcher.getInternalManifoldPointer();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = manifolds[i];
    if ((m->getBody0() != o && m->getBody1() != o) || m->m_companionIdA != kTouchingMark || m->getNumContacts() == 0)
      continue;
    const ColliderState* c0 = ColliderOf(InfoOf(m->getBody0()), m->getContactPoint(0).m_index0);
    const ColliderState* c1 = ColliderOf(InfoOf(m->getBody1()), m->getContactPoint(0).m_index1);
    if (c0 && c1)
      stillTouching.push_back(PairKey(std::min(c0->serial, c1->serial), std::max(c0->serial, c1->serial)));
  }
}

void PhysicsWorld::Impl::MoveOwnObject(ColliderState& c, const btTransform& pose) {
  c.object->setWorldTransform(pose);
  c.object->setInterpolationWorldTransform(pose);
  world.updateSingleAabb(c.object.get());
}

void PhysicsWorld::Impl::Attach(ColliderState& c, BodyState* owner) {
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
      c.local = ObjectPose(*owner->transform()).inverse() * ColliderPose(c);
    }
    if (c.trigger) {
      c.listIndex = static_cast<int>(owner->triggers.size());
      owner->triggers.push_back(&c);
      AddOwnObject(c);
    } else {
      owner->solids.push_back(&c);
      if (!owner->dirty) {
        owner->dirty = true;
        dirtyBodies.push_back(owner);
      }
    }
  } else {
    c.local.setIdentity();
    c.listIndex = static_cast<int>(statics.size());
    statics.push_back(&c);
    AddOwnObject(c);
  }
  c.attached = true;
}

void PhysicsWorld::Impl::Detach(ColliderState& c, bool rebuildNow) {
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
    if (rebuildNow) {
      // The collider's shape may go away right after: the body must stop using it now.
      RebuildBody(*owner);
    } else if (!owner->dirty) {
      owner->dirty = true;
      dirtyBodies.push_back(owner);
    }
  }
  c.attached = false;
  c.owner = nullptr;
  c.info.body = nullptr;
  ++GenOf(c.serial).attach;
}

void PhysicsWorld::Impl::SyncBodyTriggers(BodyState& b, bool active) {
  if (b.triggers.empty()) return;
  const btTransform& pose = b.body->getWorldTransform();
  for (ColliderState* t : b.triggers) {
    t->object->setWorldTransform(pose * t->local);
    t->object->setInterpolationWorldTransform(t->object->getWorldTransform());
    t->object->forceActivationState(active ? ACTIVE_TAG : ISLAND_SLEEPING);
    world.updateSingleAabb(t->object.get());
  }
}

// --- joints ------------------------------------------------------------------------------------

JointState* PhysicsWorld::Impl::AddJoint(BodyState& parent, BodyState& child, const JointDef& def) {
  auto j = std::make_unique<JointState>();
  j->parent = &parent;
  j->child = &child;
  j->def = def;
  parent.joints.push_back(j.get());
  child.joints.push_back(j.get());
  joints.push_back(std::move(j));
  jointsPending = true;
  return joints.back().get();
}

void PhysicsWorld::Impl::RemoveJoint(JointState* j) {
  if (!j) return;
  DropJointFromBullet(*j);
  if (j->parent) std::erase(j->parent->joints, j);
  if (j->child) std::erase(j->child->joints, j);
  std::erase_if(joints, [j](const std::unique_ptr<JointState>& p) { return p.get() == j; });
}

void PhysicsWorld::Impl::DropJointFromBullet(JointState& j) {
  if (!j.inBullet) return;
  world.removeConstraint(j.constraint.get());
  j.inBullet = false;
}

void PhysicsWorld::Impl::BuildJoints() {
  jointsPending = false;
  for (auto& j : joints)
    if (!j->inBullet && j->parent && j->child && j->parent->inBullet && j->child->inBullet) BuildJoint(*j);
}

void PhysicsWorld::Impl::BuildJoint(JointState& j) {
  if (!j.constraint) {
    // The joint sits at the child's origin, in the pose both bodies have now (the bind pose).
    btTransform parentPose = j.parent->body->getWorldTransform();
    btTransform childPose = j.child->body->getWorldTransform();
    Vec3 axisLocal = j.def.axis.normalized();
    if (axisLocal == Vec3::zero()) axisLocal = Vec3::right();
    // Bullet's cone twists about the frame's x axis, its hinge turns about z.
    Vec3 frameAxis = j.def.type == JointDef::Type::Hinge ? Vec3::forward() : Vec3::right();
    btTransform frameInChild(ToBt(Quat::FromToRotation(frameAxis, axisLocal)), btVector3(0, 0, 0));
    btTransform frameInParent = parentPose.inverse() * childPose * frameInChild;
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
  world.addConstraint(j.constraint.get(), true);  // joined parts never collide with each other
  j.inBullet = true;
}

// --- flush and step ----------------------------------------------------------------------------

void PhysicsWorld::Impl::Flush() {
  if (pendingBodies.empty() && pendingColliders.empty() && dirtyBodies.empty() && !jointsPending) return;
  // Bodies first, so that the colliders below them find them.
  for (size_t i = 0; i < pendingBodies.size(); ++i) {
    BodyState* b = pendingBodies[i];
    b->queued = false;
    if (b->registered && !b->inWorld) AddBody(*b);
  }
  pendingBodies.clear();
  for (size_t i = 0; i < pendingColliders.size(); ++i) {
    ColliderState* c = pendingColliders[i];
    c->queued = false;
    if (c->registered && !c->attached) Attach(*c, FindOwner(*c));
  }
  pendingColliders.clear();
  for (size_t i = 0; i < dirtyBodies.size(); ++i)
    if (dirtyBodies[i]->dirty) RebuildBody(*dirtyBodies[i]);
  dirtyBodies.clear();
  if (jointsPending) BuildJoints();
}

void PhysicsWorld::Impl::Step(float dt) {
  Flush();
  SyncStatics();
  SyncKinematics();
  SyncDynamics();
  for (Transform* t : toClear) t->hasChanged = false;
  toClear.clear();
  if (!toReattach.empty()) {
    for (ColliderState* c : toReattach) {
      Detach(*c, true);
      Attach(*c, FindOwner(*c));
    }
    toReattach.clear();
    Flush();
  }
  world.stepSimulation(dt, 0);
  CollectPairs();
  WriteBack();
}

void PhysicsWorld::Impl::WakeAround(const btVector3& lo, const btVector3& hi, bool kinematicsToo) {
  auto wake = [kinematicsToo](btBroadphaseProxy* proxy) {
    // Dynamic bodies can be moved by what moved. A static trigger sleeps for good, so it meets a
    // sleeping kinematic body (or one's trigger) only if that wakes. Waking anything else costs
    // Bullet a tree move.
    const ProxyInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!info) return;
    const BodyState* b = info->body;
    if (!b || !b->inBullet || b->body->isActive()) return;
    if (b->motion == Motion::Dynamic) b->body->activate(true);
    else if (kinematicsToo) b->body->activate(true);  // its triggers follow in SyncKinematics
  };
  LeafVisitor<decltype(wake)> visitor(wake);
  btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
  for (btDbvt& set : broadphase.m_sets) set.collideTVNoStackAlloc(set.m_root, volume, nodeStack, visitor);
}

void PhysicsWorld::Impl::SyncStatics() {
  for (size_t i = 0; i < statics.size(); ++i) {
    ColliderState& c = *statics[i];
    Transform* t = c.tr;
    if (t->hasChanged) {
      toClear.push_back(t);
      if (FindOwner(c)) {
        toReattach.push_back(&c);  // moved under a body
        continue;
      }
      // Check first: a shape built from a non-finite scale would stop colliding.
      Vec3 scale = t->lossyScale();
      btTransform pose = ColliderPose(c);
      if (!scale.IsFinite() || !IsFinite(pose)) {
        if (!c.reportedNonFinite) {
          c.reportedNonFinite = true;
          Log::Error("collider on \"{}\": its {} is not finite; the collider keeps its last shape and place",
                     c.go->Path(), scale.IsFinite() ? "position or rotation" : "scale");
        }
        continue;
      }
      bool resized = scale != c.scale;
      std::unique_ptr<btCollisionShape> old;
      if (resized) {
        old = std::move(c.shape);
        BuildShape(c);
        c.object->setCollisionShape(c.shape.get());
        RememberTouching(c.object.get());  // what rests on it keeps touching: no second enter
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c.object->getBroadphaseHandle(), &dispatcher);
      }
      if (resized || !SamePose(pose, c.object->getWorldTransform())) {
        btBroadphaseProxy* h = c.object->getBroadphaseHandle();
        btVector3 lo = h->m_aabbMin, hi = h->m_aabbMax;
        MoveOwnObject(c, pose);
        lo.setMin(h->m_aabbMin);
        hi.setMax(h->m_aabbMax);
        WakeAround(lo, hi, c.trigger);
      }
    }
    if (c.go->layer() != c.layer) {
      c.layer = c.go->layer();
      RemoveOwnObject(c);
      AddOwnObject(c);
      btBroadphaseProxy* h = c.object->getBroadphaseHandle();
      WakeAround(h->m_aabbMin, h->m_aabbMax, c.trigger);
    }
  }
}

bool PhysicsWorld::Impl::CheckColliders(BodyState& b) {
  bool rebuild = false;
  auto check = [&](ColliderState* c) {
    Transform* ct = c->tr;
    bool own = ct == b.transform();
    if (!own) {
      if (!ct->hasChanged) return;
      toClear.push_back(ct);
      if (FindOwner(*c) != &b) {
        toReattach.push_back(c);  // moved away from this body
        return;
      }
    }
    if (ct->lossyScale() != c->scale) {
      if (c->trigger) {
        std::unique_ptr<btCollisionShape> old = std::move(c->shape);
        BuildShape(*c);
        c->object->setCollisionShape(c->shape.get());
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c->object->getBroadphaseHandle(), &dispatcher);
      } else {
        rebuild = true;
      }
    }
    btTransform local;
    if (own) {
      local.setIdentity();
      local.setOrigin(ToBt(Vec3::Scale(c->col->center(), ct->lossyScale())));
    } else {
      local = ObjectPose(*b.transform()).inverse() * ColliderPose(*c);
    }
    if (!SamePose(local, c->local)) {
      c->local = local;
      if (!c->trigger) rebuild = true;
    }
  };
  for (size_t i = 0; i < b.solids.size(); ++i) check(b.solids[i]);
  for (size_t i = 0; i < b.triggers.size(); ++i) check(b.triggers[i]);
  if (rebuild) {
    // Keep the old shapes alive until the body has let go of them.
    std::vector<std::unique_ptr<btCollisionShape>> old;
    for (ColliderState* c : b.solids)
      if (c->tr->lossyScale() != c->scale) {
        old.push_back(std::move(c->shape));
        BuildShape(*c);
      }
    RebuildBody(b);
  }
  return rebuild;
}

void PhysicsWorld::Impl::SyncKinematics() {
  for (size_t i = 0; i < kinematics.size(); ++i) {
    BodyState& b = *kinematics[i];
    Transform* t = b.transform();
    bool moved = t->hasChanged;
    if (moved || b.childColliders) CheckColliders(b);
    if (moved) {
      toClear.push_back(t);
      btTransform pose = ObjectPose(*t);
      if (!IsFinite(pose)) {
        ReportNonFinite(b, "position", t->position());
        continue;
      }
      if (!SamePose(pose, b.body->getWorldTransform())) {
        btBroadphaseProxy* h = b.body->getBroadphaseHandle();
        btVector3 lo = h->m_aabbMin, hi = h->m_aabbMax;
        bool jump = (pose.getOrigin() - b.body->getWorldTransform().getOrigin()).length2() >
                    btScalar(kKinematicTeleportDistance * kKinematicTeleportDistance);
        // Bullet turns the move into the body's velocity over the step, so it pushes what it meets.
        // A jump is no sweep: from the same pose on both ends Bullet measures no speed.
        b.body->setWorldTransform(pose);
        if (jump) b.body->setInterpolationWorldTransform(pose);
        b.body->activate(true);
        world.updateSingleAabb(b.body.get());
        if (jump) {
          WakeAround(lo, hi);  // what it left and what it lands among; not all that lies between
          WakeAround(h->m_aabbMin, h->m_aabbMax);
        } else {
          lo.setMin(h->m_aabbMin);
          hi.setMax(h->m_aabbMax);
          WakeAround(lo, hi);
        }
        b.wasActive = true;
        SyncBodyTriggers(b, true);
      }
    }
    bool active = b.body->isActive();
    if (active != b.wasActive) {
      b.wasActive = active;
      SyncBodyTriggers(b, active);
    }
    FollowLayers(b);
  }
}

// A layer changed at run time takes effect at the next step, for the body and its triggers.
void PhysicsWorld::Impl::FollowLayers(BodyState& b) {
  if (b.rb->gameObject()->layer() != b.layer) {
    b.layer = b.rb->gameObject()->layer();
    RefreshPairs(b);
  }
  for (ColliderState* c : b.triggers)
    if (c->go->layer() != c->layer) {
      c->layer = c->go->layer();
      RemoveOwnObject(*c);
      AddOwnObject(*c);
    }
}

void PhysicsWorld::Impl::Teleport(BodyState& b) {
  btTransform pose = ObjectPose(*b.transform());
  if (!IsFinite(pose)) {
    ReportNonFinite(b, "position", b.transform()->position());
    return;
  }
  if (SamePose(pose, b.body->getWorldTransform())) return;
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.body->activate(true);
  world.updateSingleAabb(b.body.get());
  b.wasActive = true;
  SyncBodyTriggers(b, true);
}

void PhysicsWorld::Impl::SyncDynamics() {
  for (size_t i = 0; i < dynamics.size(); ++i) {
    BodyState& b = *dynamics[i];
    Transform* t = b.transform();
    if (t->hasChanged) {
      toClear.push_back(t);
      if (!b.puppetDriven) {
        CheckColliders(b);
        Teleport(b);
        UpdateNested(b);
      }
    } else if (b.childColliders) {
      CheckColliders(b);
    }
    FollowLayers(b);
    const btVector3& v = b.body->getLinearVelocity();
    b.preVelocity = {v.x(), v.y(), v.z()};
  }
}

void PhysicsWorld::Impl::RebuildNested() {
  nestedDirty = false;
  nestedDynamics.clear();
  for (BodyState* b : dynamics)
    if (b->nested) nestedDynamics.push_back(b);
  std::stable_sort(nestedDynamics.begin(), nestedDynamics.end(),
                   [](const BodyState* a, const BodyState* b) { return a->depth < b->depth; });
}

void PhysicsWorld::Impl::WriteBack() {
  if (nestedDirty) RebuildNested();
  for (size_t i = 0; i < dynamics.size(); ++i)
    if (!dynamics[i]->nested) WriteBackBody(*dynamics[i]);
  // Parents before children: a child's world pose must be written after its parent moved.
  for (size_t i = 0; i < nestedDynamics.size(); ++i) WriteBackBody(*nestedDynamics[i]);
}

void PhysicsWorld::Impl::WriteBackBody(BodyState& b) {
  btRigidBody& body = *b.body;
  if (!body.isActive()) {
    if (b.wasActive) {
      b.wasActive = false;
      SyncBodyTriggers(b, false);
    }
    return;
  }
  b.wasActive = true;
  const btTransform& tr = body.getWorldTransform();
  if (!IsFinite(tr) || !physics::IsFinite(body.getLinearVelocity()) || !physics::IsFinite(body.getAngularVelocity())) {
    ReportNonFinite(b, "pose after the step", ToVec(tr.getOrigin()));
    ResetToRest(b);
    return;
  }
  Transform* t = b.transform();
  t->SetPositionAndRotation(ToVec(tr.getOrigin()), ToQuat(tr.getRotation()));
  t->hasChanged = false;
  SyncBodyTriggers(b, true);
}

void PhysicsWorld::Impl::ReportNonFinite(BodyState& b, const char* what, Vec3 value) {
  if (b.reportedNonFinite) return;
  b.reportedNonFinite = true;
  Log::Error("Rigidbody on \"{}\": non-finite {} ({}, {}, {}); the body is reset to rest", b.rb->gameObject()->Path(),
             what, value.x, value.y, value.z);
}

void PhysicsWorld::Impl::ResetToRest(BodyState& b) {
  b.rb->velocity_ = Vec3::zero();
  b.rb->angularVelocity_ = Vec3::zero();
  if (!b.inBullet) return;
  btRigidBody& body = *b.body;
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.clearForces();
  btTransform pose = ObjectPose(*b.transform());
  if (IsFinite(pose) && !IsFinite(body.getWorldTransform())) {
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    world.updateSingleAabb(&body);
  }
}

// --- pairs and events --------------------------------------------------------------------------

ColliderState* PhysicsWorld::Impl::ColliderOf(const ProxyInfo* info, int childIndex) const {
  if (!info) return nullptr;
  if (info->collider) return info->collider;
  const BodyState* b = info->body;
  if (!b || b->solids.empty()) return nullptr;
  if (!b->compound) return b->solids.front();
  if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) return nullptr;
  return b->solids[static_cast<size_t>(childIndex)];
}

void PhysicsWorld::Impl::CollectPairs() {
  scanTriggers.clear();
  const int n = dispatcher.getNumManifolds();
  btPersistentManifold** manifolds = dispatcher.getInternalManifoldPointer();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = manifolds[i];
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // Bullet did not touch a pair of sleepers: it stays as the last step left it.
    if (!o0->isActive() && !o1->isActive()) continue;
    const int points = m->getNumContacts();
    bool touching = false;
    for (int p = 0; p < points && !touching; ++p) touching = m->getContactPoint(p).getDistance() < kTouchDistance;
    const bool trigger = (o0->getUserIndex2() | o1->getUserIndex2()) != 0;
    if (!trigger) {
      // A solid contact enters when its manifold starts touching.
      bool was = m->m_companionIdA == kTouchingMark;
      m->m_companionIdA = touching ? kTouchingMark : 0;
      if (!touching || was) continue;
    } else if (!touching) {
      continue;
    }
    int s0 = o0->getUserIndex(), s1 = o1->getUserIndex();
    if (s0 <= 0) {
      const ColliderState* c = ColliderOf(InfoOf(o0), m->getContactPoint(0).m_index0);
      s0 = c ? static_cast<int>(c->serial) : 0;
    }
    if (s1 <= 0) {
      const ColliderState* c = ColliderOf(InfoOf(o1), m->getContactPoint(0).m_index1);
      s1 = c ? static_cast<int>(c->serial) : 0;
    }
    if (s0 <= 0 || s1 <= 0 || s0 == s1) continue;
    PairRecord r;
    r.aIsBody0 = s0 < s1;
    uint32_t lo = static_cast<uint32_t>(r.aIsBody0 ? s0 : s1), hi = static_cast<uint32_t>(r.aIsBody0 ? s1 : s0);
    r.key = PairKey(lo, hi);
    r.manifold = m;
    if (!trigger) {
      if (std::find(stillTouching.begin(), stillTouching.end(), r.key) != stillTouching.end()) continue;
      ResolveColliders(r);
      if (r.a && r.b) newContacts.push_back(r);
      continue;
    }
    r.genA = GenOf(lo);
    r.genB = GenOf(hi);
    r.objA = r.aIsBody0 ? o0 : o1;
    r.objB = r.aIsBody0 ? o1 : o0;
    r.trigger = true;
    scanTriggers.push_back(r);
  }
  stillTouching.clear();
  std::sort(scanTriggers.begin(), scanTriggers.end(), [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
  scanTriggers.erase(std::unique(scanTriggers.begin(), scanTriggers.end(),
                                 [](const PairRecord& x, const PairRecord& y) { return x.key == y.key; }),
                     scanTriggers.end());
  MergeTriggers();
  prevTriggers.swap(curTriggers);
  // Trigger events first, then the collisions that began.
  for (const PairRecord& r : newContacts) AddEnterEvent(r, false);
  newContacts.clear();
}

void PhysicsWorld::Impl::ResolveColliders(PairRecord& r) const {
  const btManifoldPoint& first = r.manifold->getContactPoint(0);
  ColliderState* c0 = ColliderOf(InfoOf(r.manifold->getBody0()), first.m_index0);
  ColliderState* c1 = ColliderOf(InfoOf(r.manifold->getBody1()), first.m_index1);
  r.a = r.aIsBody0 ? c0 : c1;
  r.b = r.aIsBody0 ? c1 : c0;
}

void PhysicsWorld::Impl::AddEnterEvent(const PairRecord& r, bool trigger) {
  PairEvent& ev = events.emplace_back();
  ev.type = trigger ? PairEvent::Type::TriggerEnter : PairEvent::Type::CollisionEnter;
  ev.serialA = r.a->serial;
  ev.serialB = r.b->serial;
  ev.a = Ref<Collider>(r.a->col);
  ev.b = Ref<Collider>(r.b->col);
  if (trigger) return;
  auto velocityOf = [](const ColliderState* c) {
    if (!c->owner) return Vec3::zero();
    if (c->owner->motion == Motion::Dynamic) return c->owner->preVelocity;
    return ToVec(c->owner->body->getLinearVelocity());
  };
  ev.relativeVelocity = velocityOf(r.b) - velocityOf(r.a);
  const btPersistentManifold* m = r.manifold;
  ev.contactCount = std::min(m->getNumContacts(), Collision::kMaxContacts);
  float sign = r.aIsBody0 ? 1.0f : -1.0f;  // Bullet's normal points from body 1 to body 0
  for (int p = 0; p < ev.contactCount; ++p) {
    const btManifoldPoint& pt = m->getContactPoint(p);
    ev.point[p] = ToVec((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * btScalar(0.5));
    ev.normal[p] = ToVec(pt.m_normalWorldOnB) * sign;
    ev.separation[p] = pt.getDistance();
  }
}

// Last step's trigger pairs against this step's scan: pairs of sleepers carry over, new ones
// enter, and pairs no longer seen exit.
void PhysicsWorld::Impl::MergeTriggers() {
  std::vector<PairRecord>& prev = prevTriggers;
  std::vector<PairRecord>& scan = scanTriggers;
  std::vector<PairRecord>& out = curTriggers;
  out.clear();
  size_t i = 0, j = 0;
  while (i < prev.size() || j < scan.size()) {
    if (i < prev.size() && !prev[i].Current()) {
      ++i;  // a collider left the world: its exit went out then
      continue;
    }
    bool prevFirst = j >= scan.size() || (i < prev.size() && prev[i].key < scan[j].key);
    bool scanFirst = i >= prev.size() || (j < scan.size() && scan[j].key < prev[i].key);
    if (prevFirst) {
      PairRecord& r = prev[i++];
      if (r.Asleep()) {
        out.push_back(r);
        continue;
      }
      --r.a->triggerPairs;
      --r.b->triggerPairs;
      PairEvent& ev = events.emplace_back();
      ev.type = PairEvent::Type::TriggerExit;
      ev.serialA = r.a->serial;
      ev.serialB = r.b->serial;
      ev.a = Ref<Collider>(r.a->col);
      ev.b = Ref<Collider>(r.b->col);
    } else if (scanFirst) {
      PairRecord& r = scan[j++];
      ResolveColliders(r);
      if (!r.a || !r.b) continue;
      ++r.a->triggerPairs;
      ++r.b->triggerPairs;
      AddEnterEvent(r, true);
      out.push_back(r);
    } else {
      PairRecord& r = scan[j++];
      r.a = prev[i].a;
      r.b = prev[i].b;
      ++i;
      out.push_back(r);
    }
  }
}

void PhysicsWorld::Impl::Depart(ColliderState& c) {
  Scene* scene = c.col->scene();
  bool deliver = !destroying && scene && !scene->tearingDown();
  cancelled.clear();
  // Events of the last step not handed out yet: an exit goes now, while both sides exist; an
  // enter is dropped, and so is the exit it would have needed.
  for (size_t i = 0; i < events.size(); ++i) {
    PairEvent& ev = events[i];
    if (ev.done || (ev.serialA != c.serial && ev.serialB != c.serial)) continue;
    ev.done = true;
    if (ev.type == PairEvent::Type::TriggerExit) {
      Collider* survivor = ev.serialA == c.serial ? ev.b.get() : ev.a.get();
      if (deliver && survivor) Deliver(PairEvent::Type::TriggerExit, nullptr, true, survivor, c.col);
    } else if (ev.type == PairEvent::Type::TriggerEnter) {
      cancelled.push_back(PairKey(ev.serialA, ev.serialB));
    }
  }
  // The event being handed out right now: if its first side leaves before the second side is told
  // of the entry, the second side hears neither the entry nor an exit.
  if (inFlight >= 0) {
    PairEvent& ev = events[static_cast<size_t>(inFlight)];
    if (ev.serialA == c.serial && ev.type != PairEvent::Type::TriggerExit && !inFlightSecond) {
      ev.skipSecond = true;
      cancelled.push_back(PairKey(ev.serialA, ev.serialB));
    }
  }
  if (c.triggerPairs == 0) return;
  for (size_t i = 0; i < prevTriggers.size(); ++i) {
    PairRecord& r = prevTriggers[i];
    uint32_t lo = static_cast<uint32_t>(r.key >> 32), hi = static_cast<uint32_t>(r.key & 0xFFFFFFFFu);
    if ((lo != c.serial && hi != c.serial) || !r.Current()) continue;
    r.dead = true;
    ColliderState* survivor = lo == c.serial ? r.b : r.a;
    --survivor->triggerPairs;
    if (std::find(cancelled.begin(), cancelled.end(), r.key) != cancelled.end()) continue;
    if (deliver) Deliver(PairEvent::Type::TriggerExit, nullptr, true, survivor->col, c.col);
  }
  c.triggerPairs = 0;
}

void PhysicsWorld::Impl::Deliver(PairEvent::Type type, const PairEvent* ev, bool toA, Collider* self, Collider* other) {
  ColliderState& s = self->state();
  if (!s.registered) return;  // left the world since the step
  GameObject* targets[3] = {self->gameObject(), nullptr, nullptr};
  int count = 1;
  auto add = [&](GameObject* go) {
    for (int i = 0; i < count; ++i)
      if (targets[i] == go) return;
    targets[count++] = go;
  };
  if (s.owner) {
    add(s.owner->rb->gameObject());
    if (s.owner->puppet) add(s.owner->puppet->gameObject());
  }
  Collision collision;
  if (type == PairEvent::Type::CollisionEnter && ev) {
    collision.collider = other;
    collision.gameObject = other->gameObject();
    collision.rigidbody = other->attachedRigidbody();
    collision.transform = collision.rigidbody ? collision.rigidbody->transform() : other->transform();
    float sign = toA ? 1.0f : -1.0f;
    collision.relativeVelocity = ev->relativeVelocity * sign;
    collision.contactCount = ev->contactCount;
    for (int p = 0; p < ev->contactCount; ++p) {
      ContactPoint& cp = collision.contacts[static_cast<size_t>(p)];
      cp.point = ev->point[p];
      cp.normal = ev->normal[p] * sign;
      cp.separation = ev->separation[p];
      cp.thisCollider = self;
      cp.otherCollider = other;
    }
  }
  Ref<Collider> otherRef(other);
  for (int i = 0; i < count; ++i) {
    Ref<GameObject> go(targets[i]);
    if (!go || !go->activeInHierarchy()) continue;
    Scene* scene = go->scene();
    // Index loop: a handler may add components; stop if it destroys the object or the other side.
    for (size_t k = 0;; ++k) {
      if (!go || !otherRef) return;  // before anything reads the object
      if (k >= go->components().size()) break;
      Component* comp = go->components()[k].get();
      if (comp->invalidated()) continue;  // removed earlier in this dispatch, still listed until the stage ends
      switch (type) {
        case PairEvent::Type::TriggerEnter:
          scene->SafeCall(comp, "OnTriggerEnter", [&] { comp->OnTriggerEnter(other); });
          break;
        case PairEvent::Type::TriggerExit:
          scene->SafeCall(comp, "OnTriggerExit", [&] { comp->OnTriggerExit(other); });
          break;
        case PairEvent::Type::CollisionEnter:
          scene->SafeCall(comp, "OnCollisionEnter", [&] { comp->OnCollisionEnter(collision); });
          break;
      }
    }
  }
}

void PhysicsWorld::Impl::DispatchEvents() {
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].done) continue;
    events[i].done = true;
    inFlight = static_cast<int>(i);
    PairEvent::Type type = events[i].type;
    Collider* a = events[i].a.get();
    Collider* b = events[i].b.get();
    if (a && b) Deliver(type, &events[i], true, a, b);
    a = events[i].a.get();
    b = events[i].b.get();
    inFlightSecond = true;  // from here the second side has heard it: leaving now needs an exit
    if (a && b && !events[i].skipSecond) Deliver(type, &events[i], false, b, a);
    inFlight = -1;
    inFlightSecond = false;
  }
  events.clear();
}

// --- queries -----------------------------------------------------------------------------------

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
      : ClosestRayResultCallback(from, to), layerMask(mask), hitTriggers(triggers) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = static_cast<int>(mask);
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
    const ProxyInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!info) return false;
    return hitTriggers || !IsTrigger(info);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  uint32_t layerMask;
  bool hitTriggers;
  int childIndex = -1;
};

bool SphereTouches(const ShapeDims& d, const btTransform& pose, const btVector3& centre, float radius) {
  btVector3 p = pose.invXform(centre);
  switch (d.kind) {
    case Collider::Shape::Box: {
      btVector3 q(std::clamp(p.x(), -d.half.x(), d.half.x()), std::clamp(p.y(), -d.half.y(), d.half.y()),
                  std::clamp(p.z(), -d.half.z(), d.half.z()));
      return (p - q).length2() <= radius * radius;
    }
    case Collider::Shape::Sphere: {
      float r = radius + d.radius;
      return p.length2() <= r * r;
    }
    case Collider::Shape::Capsule: {
      btVector3 q(0, 0, 0);
      q[d.axis] = std::clamp(p[d.axis], -d.halfSegment, d.halfSegment);
      float r = radius + d.radius;
      return (p - q).length2() <= r * r;
    }
  }
  return false;
}

}  // namespace

bool PhysicsWorld::Impl::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, LayerMask mask,
                                 QueryTriggers triggers) {
  Flush();
  const char* bad = !origin.IsFinite() ? "origin" : !direction.IsFinite() ? "direction" : std::isnan(maxDistance) ? "maxDistance" : nullptr;
  if (bad) {
    // Once per world: a broken aim would say it every frame.
    if (!reportedBadRay) {
      reportedBadRay = true;
      Log::Error("Physics.Raycast: {} is not finite (origin ({}, {}, {}), direction ({}, {}, {}), maxDistance {}); "
                 "nothing is hit", bad, origin.x, origin.y, origin.z, direction.x, direction.y, direction.z, maxDistance);
    }
    return false;
  }
  Vec3 dir = direction.normalized();
  if (dir == Vec3::zero() || !(maxDistance > 0.0f)) return false;
  float length = std::min(maxDistance, Physics::kMaxRayDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  RayCallback cb(from, to, mask.value, triggers == QueryTriggers::Collide);
  world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  const ProxyInfo* info = InfoOf(cb.m_collisionObject);
  ColliderState* c = ColliderOf(info, cb.childIndex);
  if (!c) return false;
  if (hit) {
    hit->point = ToVec(cb.m_hitPointWorld);
    hit->normal = ToVec(cb.m_hitNormalWorld).normalized();
    hit->distance = cb.m_closestHitFraction * length;
    hit->collider = c->col;
    hit->rigidbody = c->owner ? c->owner->rb : nullptr;
    hit->transform = c->owner ? c->owner->rb->transform() : c->tr;
  }
  return true;
}

int PhysicsWorld::Impl::OverlapSphere(Vec3 centre, float radius, Collider** results, int size, LayerMask mask,
                                      QueryTriggers triggers) {
  Flush();
  if (!results || size <= 0 || !(radius >= 0.0f) || !centre.IsFinite()) return 0;
  int count = 0;
  btVector3 c = ToBt(centre);
  bool withTriggers = triggers == QueryTriggers::Collide;
  auto visit = [&](btBroadphaseProxy* proxy) {
    if (count >= size) return;
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask.value)) return;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const ProxyInfo* info = InfoOf(obj);
    if (!info) return;
    if (info->collider) {
      if (info->collider->trigger && !withTriggers) return;
      if (SphereTouches(info->collider->dims, obj->getWorldTransform(), c, radius)) results[count++] = info->collider->col;
      return;
    }
    const BodyState* b = info->body;
    for (ColliderState* s : b->solids) {
      if (count >= size) return;
      if (SphereTouches(s->dims, obj->getWorldTransform() * s->local, c, radius)) results[count++] = s->col;
    }
  };
  LeafVisitor<decltype(visit)> visitor(visit);
  btVector3 r(radius, radius, radius);
  btDbvtVolume volume = btDbvtVolume::FromMM(c - r, c + r);
  for (btDbvt& set : broadphase.m_sets) set.collideTVNoStackAlloc(set.m_root, volume, nodeStack, visitor);
  return count;
}

// --- the public face ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const Project& project) : impl_(std::make_unique<Impl>(project)) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float dt) { impl_->Step(dt); }
void PhysicsWorld::DispatchEvents() { impl_->DispatchEvents(); }

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, LayerMask mask,
                           QueryTriggers triggers) {
  return impl_->Raycast(origin, direction, maxDistance, hit, mask, triggers);
}

int PhysicsWorld::OverlapSphere(Vec3 centre, float radius, Collider** results, int size, LayerMask mask,
                                QueryTriggers triggers) {
  return impl_->OverlapSphere(centre, radius, results, size, mask, triggers);
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 value) {
  if (!value.IsFinite()) {
    Log::Error("Physics.SetGravity: gravity ({}, {}, {}) is not finite; it stays ({}, {}, {})", value.x, value.y, value.z,
               impl_->gravity.x, impl_->gravity.y, impl_->gravity.z);
    return;
  }
  impl_->gravity = value;
  impl_->world.setGravity(ToBt(value));
  for (BodyState* b : impl_->dynamics)
    if (b->inBullet && b->rb->useGravity()) {
      b->body->setGravity(ToBt(value));
      b->body->activate(true);
    }
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  s.dynamicBodies = static_cast<int>(impl_->dynamics.size());
  s.kinematicBodies = static_cast<int>(impl_->kinematics.size());
  s.staticColliders = static_cast<int>(impl_->statics.size());
  for (BodyState* b : impl_->dynamics)
    if (b->inBullet && b->body->isActive()) ++s.awakeBodies;
  s.contactPairs = static_cast<int>(impl_->prevTriggers.size());
  const int n = impl_->dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i)
    if (impl_->dispatcher.getManifoldByIndexInternal(i)->m_companionIdA == kTouchingMark) ++s.contactPairs;
  return s;
}

}  // namespace cr
