#include "platform/physics/TransformSync.h"

#include <algorithm>
#include <memory>

#include "platform/base/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace cr::physics {

namespace {
// A kinematic body whose transform moves farther than this in one step was put there, not driven
// there (250 m/s at 50 steps a second, far above anything in the city): it arrives at rest.
constexpr float kKinematicTeleportDistance = 5.0f;
}  // namespace

TransformSync::TransformSync(PhysicsWorld::Impl& world) : w_(world) {
  moved_.reserve(1024);
  waking_.reserve(64);
  oldShapes_.reserve(16);
  awake_.reserve(256);
  nestedDynamics_.reserve(256);
}

void TransformSync::Watch(Transform& t) {
  t.physicsWatched = true;
  // Its change flag may be set already: list it, or its next move would go unheard.
  if (t.hasChanged) Moved(t);
}

void TransformSync::Moved(Transform& t) { moved_.push_back(Ref<Transform>(&t)); }

void TransformSync::Forget(BodyState& b) {
  if (b.awakeIndex < 0) return;
  size_t i = static_cast<size_t>(b.awakeIndex);
  awake_[i] = awake_.back();
  awake_.pop_back();
  if (i < awake_.size()) awake_[i]->awakeIndex = static_cast<int>(i);
  b.awakeIndex = -1;
}

void TransformSync::MarkAwake(BodyState& b) {
  b.lastMove = steps_;
  if (b.awakeIndex >= 0 || b.triggers.empty()) return;
  b.awakeIndex = static_cast<int>(awake_.size());
  awake_.push_back(&b);
}

void TransformSync::BeforeStep() {
  ++steps_;
  // Only what moved (or had its layer or shape touched) since the last step.
  for (size_t i = 0; i < moved_.size(); ++i) {
    Transform* t = moved_[i].get();
    if (!t || !t->hasChanged) continue;
    t->hasChanged = false;
    SyncTransform(*t);
  }
  moved_.clear();
  if (!toReattach_.empty()) {
    for (ColliderState* c : toReattach_) {
      w_.registry.Detach(*c, true);
      w_.registry.Attach(*c, w_.registry.FindOwner(*c));
    }
    toReattach_.clear();
    w_.registry.Flush();
  }
  // Kinematic bodies with triggers that moved lately: their triggers sleep when the body does.
  for (size_t i = 0; i < awake_.size();) {
    BodyState& b = *awake_[i];
    bool active = b.inBullet ? b.body->isActive() : b.lastMove == steps_;
    if (active) {
      ++i;
      continue;
    }
    b.wasActive = false;
    if (!b.inBullet) b.body->forceActivationState(ISLAND_SLEEPING);
    w_.registry.SyncBodyTriggers(b, false);
    Forget(b);
  }
  for (BodyState* b : w_.registry.dynamics)
    if (b->body->isActive()) b->preVelocity = ToVec(b->body->getLinearVelocity());
}

void TransformSync::SyncTransform(Transform& t) {
  for (const auto& comp : t.gameObject()->components()) {
    Component* c = comp.get();
    if (auto* rb = GameObject::ComponentAs<Rigidbody>(c)) {
      BodyState& b = rb->state();
      if (b.world != &w_ || !b.inWorld) continue;
      if (b.info.leftOut && !t.gameObject()->destroyPending()) w_.registry.Rejoin(b.info, b.inBullet ? b.body.get() : nullptr);
      if (b.motion == Motion::Kinematic) {
        FollowKinematic(b);
      } else if (!b.puppetDriven) {
        CheckColliders(b, t);
        Teleport(b);
        w_.registry.UpdateNested(b);
      }
    } else if (auto* col = Collider::Of(c)) {
      ColliderState& s = col->state();
      if (s.world != &w_ || !s.attached) continue;
      if (s.info.leftOut && !t.gameObject()->destroyPending()) w_.registry.Rejoin(s.info, s.object.get());
      if (!s.owner) SyncStatic(s);
      else if (s.tr != s.owner->transform()) CheckColliders(*s.owner, t);
    }
  }
}

void TransformSync::WakeAround(const btVector3& lo, const btVector3& hi, bool kinematicsToo) {
  auto wake = [this, kinematicsToo](btBroadphaseProxy* proxy) {
    // Dynamic bodies can be moved by what moved. A static trigger sleeps for good, so it meets a
    // sleeping kinematic body (or one's trigger) only if that wakes. Waking anything else costs
    // Bullet a tree move.
    const ProxyInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!info) return;
    BodyState* b = info->body;
    if (!b) return;
    const bool active = b->body->isActive();
    if (b->motion == Motion::Dynamic) {
      if (b->inBullet && !active) b->body->activate(true);
    } else if (kinematicsToo && (!active || !b->inBullet)) {
      // Out of Bullet nothing keeps it awake for us: every walk that meets it counts.
      b->body->activate(true);
      waking_.push_back(b);  // its triggers wake after the walk: moving them changes the tree
    }
  };
  LeafVisitor<decltype(wake)> visitor(wake);
  btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
  for (btDbvt& set : w_.broadphase.m_sets) set.collideTVNoStackAlloc(set.m_root, volume, w_.nodeStack, visitor);
  for (BodyState* b : waking_) {
    b->wasActive = true;
    w_.registry.SyncBodyTriggers(*b, true);
    MarkAwake(*b);
  }
  waking_.clear();
}

void TransformSync::WakeAround(const std::vector<std::pair<btVector3, btVector3>>& boxes) {
  // Only a sleeping dynamic body in Bullet can be woken here. Just after a level is replaced there
  // is none (the new one's are awake), and the walks, one per support the old level had, are
  // thousands over a tree as large.
  const auto& dynamics = w_.registry.dynamics;
  if (std::none_of(dynamics.begin(), dynamics.end(), [](const BodyState* b) { return b->inBullet && !b->body->isActive(); }))
    return;
  for (const auto& [lo, hi] : boxes) WakeAround(lo, hi);
}

void TransformSync::SyncStatic(ColliderState& c) {
  Transform* t = c.tr;
  if (w_.registry.FindOwner(c)) {
    toReattach_.push_back(&c);  // moved under a body
    return;
  }
  // Check first: a shape built from a non-finite scale would stop colliding.
  Vec3 scale = t->lossyScale();
  btTransform pose = w_.registry.ColliderPose(c);
  if (!scale.IsFinite() || !IsFinite(pose)) {
    if (!c.reportedNonFinite) {
      c.reportedNonFinite = true;
      Log::Error("collider on \"{}\": its {} is not finite; the collider keeps its last shape and place",
                 c.go->Path(), scale.IsFinite() ? "position or rotation" : "scale");
    }
    return;
  }
  bool resized = scale != c.scale;
  std::unique_ptr<btCollisionShape> old;
  if (resized) {
    old = std::move(c.shape);
    w_.registry.BuildShape(c);
    c.object->setCollisionShape(c.shape.get());
    w_.contacts.RememberTouching(c.object.get());  // what rests on it keeps touching: no second enter
    w_.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c.object->getBroadphaseHandle(), &w_.dispatcher);
  }
  if (resized || !SamePose(pose, c.object->getWorldTransform())) {
    btBroadphaseProxy* h = c.object->getBroadphaseHandle();
    btVector3 lo = h->m_aabbMin, hi = h->m_aabbMax;
    w_.registry.MoveOwnObject(c, pose);
    lo.setMin(h->m_aabbMin);
    hi.setMax(h->m_aabbMax);
    WakeAround(lo, hi, c.trigger);
  }
}

bool TransformSync::CheckColliders(BodyState& b, const Transform& moved) {
  bool rebuild = false;
  auto check = [&](ColliderState* c) {
    Transform* ct = c->tr;
    if (ct != &moved) return;
    bool own = ct == b.transform();
    if (!own) {
      if (w_.registry.FindOwner(*c) != &b) {
        toReattach_.push_back(c);  // moved away from this body
        return;
      }
    }
    if (ct->lossyScale() != c->scale) {
      if (c->trigger) {
        std::unique_ptr<btCollisionShape> old = std::move(c->shape);
        w_.registry.BuildShape(*c);
        c->object->setCollisionShape(c->shape.get());
        w_.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c->object->getBroadphaseHandle(), &w_.dispatcher);
      } else {
        rebuild = true;
      }
    }
    btTransform local;
    if (own) {
      local.setIdentity();
      local.setOrigin(ToBt(Vec3::Scale(c->col->center(), ct->lossyScale())));
    } else {
      local = PhysicsWorld::Impl::ObjectPose(*b.transform()).inverse() * w_.registry.ColliderPose(*c);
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
    for (ColliderState* c : b.solids)
      if (c->tr->lossyScale() != c->scale) {
        oldShapes_.push_back(std::move(c->shape));
        w_.registry.BuildShape(*c);
      }
    w_.registry.RebuildBody(b);
    oldShapes_.clear();
  }
  return rebuild;
}

void TransformSync::FollowKinematic(BodyState& b) {
  Transform* t = b.transform();
  CheckColliders(b, *t);
  btTransform objectPose = PhysicsWorld::Impl::ObjectPose(*t);
  if (!IsFinite(objectPose)) {
    w_.registry.ReportNonFinite(b, "position", t->position());
    return;
  }
  btTransform pose = b.BodyPoseFor(objectPose);
  if (SamePose(pose, b.body->getWorldTransform())) return;
  if (!b.inBullet) {
    // No solid collider: only its triggers are in Bullet.
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.body->forceActivationState(ACTIVE_TAG);
    b.wasActive = true;
    w_.registry.SyncBodyTriggers(b, true);
    MarkAwake(b);
    return;
  }
  btBroadphaseProxy* h = b.body->getBroadphaseHandle();
  btVector3 lo = h->m_aabbMin, hi = h->m_aabbMax;
  bool jump = (pose.getOrigin() - b.body->getWorldTransform().getOrigin()).length2() >
              btScalar(kKinematicTeleportDistance * kKinematicTeleportDistance);
  // Bullet turns the move into the body's velocity over the step, so it pushes what it meets.
  // A jump is no sweep: from the same pose on both ends Bullet measures no speed.
  b.body->setWorldTransform(pose);
  if (jump) b.body->setInterpolationWorldTransform(pose);
  b.body->activate(true);
  w_.world.updateSingleAabb(b.body.get());
  if (jump) {
    WakeAround(lo, hi);  // what it left and what it lands among; not all that lies between
    WakeAround(h->m_aabbMin, h->m_aabbMax);
  } else {
    lo.setMin(h->m_aabbMin);
    hi.setMax(h->m_aabbMax);
    WakeAround(lo, hi);
  }
  b.wasActive = true;
  w_.registry.SyncBodyTriggers(b, true);
  MarkAwake(b);
}

void TransformSync::Teleport(BodyState& b) {
  btTransform objectPose = PhysicsWorld::Impl::ObjectPose(*b.transform());
  if (!IsFinite(objectPose)) {
    w_.registry.ReportNonFinite(b, "position", b.transform()->position());
    return;
  }
  btTransform pose = b.BodyPoseFor(objectPose);
  if (SamePose(pose, b.body->getWorldTransform())) return;
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.body->activate(true);
  w_.world.updateSingleAabb(b.body.get());
  b.wasActive = true;
  w_.registry.SyncBodyTriggers(b, true);
}

void TransformSync::RebuildNested() {
  nestedDirty = false;
  nestedDynamics_.clear();
  for (BodyState* b : w_.registry.dynamics)
    if (b->nested) nestedDynamics_.push_back(b);
  // By depth, then in list order (as they were taken): the library's stable sort would allocate.
  std::sort(nestedDynamics_.begin(), nestedDynamics_.end(), [](const BodyState* a, const BodyState* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->listIndex < b->listIndex;
  });
}

void TransformSync::AfterStep(float dt) {
  if (nestedDirty) RebuildNested();
  for (size_t i = 0; i < w_.registry.dynamics.size(); ++i)
    if (!w_.registry.dynamics[i]->nested) WriteBackBody(*w_.registry.dynamics[i], dt);
  // Parents before children: a child's world pose must be written after its parent moved.
  for (size_t i = 0; i < nestedDynamics_.size(); ++i) WriteBackBody(*nestedDynamics_[i], dt);
}

void TransformSync::WriteBackBody(BodyState& b, float dt) {
  btRigidBody& body = *b.body;
  if (!body.isActive()) {
    if (b.wasActive) {
      b.wasActive = false;
      b.preVelocity = Vec3::zero();  // Bullet stops a body that falls asleep
      w_.registry.SyncBodyTriggers(b, false);
    }
    return;
  }
  b.wasActive = true;
  const btTransform tr = b.ObjectPoseFromBody();
  if (!IsFinite(tr) || !physics::IsFinite(body.getLinearVelocity()) || !physics::IsFinite(body.getAngularVelocity())) {
    w_.registry.ReportNonFinite(b, "pose after the step", ToVec(tr.getOrigin()));
    w_.registry.ResetToRest(b);
    return;
  }
  // Bullet has one sleep delay for every body: a body that sleeps sooner counts its time at rest
  // faster (Bullet counts it only while the body stays below its sleeping speeds).
  const float delay = b.rb->sleepDelay();
  if (delay > 0.0f && delay < gDeactivationTime && body.getDeactivationTime() > 0.0f)
    body.setDeactivationTime(body.getDeactivationTime() + dt * (gDeactivationTime / delay - 1.0f));
  Transform* t = b.transform();
  // Set beforehand, the flag keeps the body's own write off the list of moved transforms.
  t->hasChanged = true;
  t->SetPositionAndRotation(ToVec(tr.getOrigin()), ToQuat(tr.getRotation()));
  t->hasChanged = false;
  w_.registry.SyncBodyTriggers(b, true);
}

}  // namespace cr::physics
