#include "platform/physics/ContactEvents.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RagdollPuppet.h"
#include "platform/physics/Rigidbody.h"

namespace cr::physics {

ContactEvents::ContactEvents(PhysicsWorld::Impl& world) : w_(world) {
  // Room for a grown player's trigger over a pile: a busy step does not grow the lists in play.
  for (auto* v : {&prevTriggers_, &curTriggers_, &scanTriggers_, &newContacts_}) v->reserve(2048);
  byHigher_.reserve(2048);  // the index of prevTriggers_
  stillTouching_.reserve(256);
  cancelled_.reserve(256);
  events_.reserve(2048);
}

void ContactEvents::ReserveTriggerPairs(size_t pairs) {
  for (auto* v : {&prevTriggers_, &curTriggers_, &scanTriggers_}) v->reserve(pairs);
  byHigher_.reserve(pairs);
  events_.reserve(pairs);
}

int ContactEvents::TouchingPairs() const {
  int n = static_cast<int>(prevTriggers_.size());
  const int manifolds = w_.dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i)
    if (w_.dispatcher.getManifoldByIndexInternal(i)->m_companionIdA == kTouchingMark) ++n;
  return n;
}

void ContactEvents::RememberTouching(const btCollisionObject* o) {
  if (quietRemovals > 0) return;
  // Bullet keeps no list of an object's manifolds: this walks all of them, as its own removal does.
  const int n = w_.dispatcher.getNumManifolds();
  btPersistentManifold** manifolds = w_.dispatcher.getInternalManifoldPointer();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = manifolds[i];
    if ((m->getBody0() != o && m->getBody1() != o) || m->m_companionIdA != kTouchingMark || m->getNumContacts() == 0)
      continue;
    const ColliderState* c0 = w_.registry.ColliderOf(InfoOf(m->getBody0()), m->getContactPoint(0).m_index0);
    const ColliderState* c1 = w_.registry.ColliderOf(InfoOf(m->getBody1()), m->getContactPoint(0).m_index1);
    if (c0 && c1)
      stillTouching_.push_back(PairKey(std::min(c0->serial, c1->serial), std::max(c0->serial, c1->serial)));
  }
}

void ContactEvents::TriggerPair(const btCollisionObject* o0, const btCollisionObject* o1) {
  const ProxyInfo* i0 = InfoOf(o0);
  const ProxyInfo* i1 = InfoOf(o1);
  if (!i0 || !i1) return;
  // A trigger is one collider; the other side may be a body's compound.
  auto test = [&](ColliderState* a, const btTransform& poseA, const btCollisionObject* objA, ColliderState* b,
                  const btTransform& poseB, const btCollisionObject* objB) {
    // Layers per collider, as the compound's child filter has them.
    if (a == b || !(w_.FilterMask(a->layer) & (1u << b->layer)) || !(w_.FilterMask(b->layer) & (1u << a->layer)))
      return;
    if (!ShapesTouch(*a, poseA, *b, poseB)) return;
    PairRecord r;
    r.aIsBody0 = a->serial < b->serial;
    if (!r.aIsBody0) {
      std::swap(a, b);
      std::swap(objA, objB);
    }
    r.key = PairKey(a->serial, b->serial);
    r.genA = GenOf(a->serial);
    r.genB = GenOf(b->serial);
    r.a = a;
    r.b = b;
    r.objA = objA;
    r.objB = objB;
    r.trigger = true;
    scanTriggers_.push_back(r);
  };
  auto each = [&](const ProxyInfo* info, const btCollisionObject* o, auto&& fn) {
    if (info->collider) {
      fn(info->collider, o->getWorldTransform());
      return;
    }
    if (!info->body) return;
    for (ColliderState* s : info->body->solids) fn(s, o->getWorldTransform() * s->bodyLocal);
  };
  each(i0, o0, [&](ColliderState* a, const btTransform& pa) {
    each(i1, o1, [&](ColliderState* b, const btTransform& pb) { test(a, pa, o0, b, pb, o1); });
  });
}

void ContactEvents::BeginStep() { scanTriggers_.clear(); }

void ContactEvents::CollectPairs() {
  const int n = w_.dispatcher.getNumManifolds();
  btPersistentManifold** manifolds = w_.dispatcher.getInternalManifoldPointer();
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
      const ColliderState* c = w_.registry.ColliderOf(InfoOf(o0), m->getContactPoint(0).m_index0);
      s0 = c ? static_cast<int>(c->serial) : 0;
    }
    if (s1 <= 0) {
      const ColliderState* c = w_.registry.ColliderOf(InfoOf(o1), m->getContactPoint(0).m_index1);
      s1 = c ? static_cast<int>(c->serial) : 0;
    }
    if (s0 <= 0 || s1 <= 0 || s0 == s1) continue;
    PairRecord r;
    r.aIsBody0 = s0 < s1;
    uint32_t lo = static_cast<uint32_t>(r.aIsBody0 ? s0 : s1), hi = static_cast<uint32_t>(r.aIsBody0 ? s1 : s0);
    r.key = PairKey(lo, hi);
    r.manifold = m;
    if (!trigger) {
      if (std::find(stillTouching_.begin(), stillTouching_.end(), r.key) != stillTouching_.end()) continue;
      ResolveColliders(r);
      if (r.a && r.b && !Leaving(*r.a) && !Leaving(*r.b)) newContacts_.push_back(r);
      continue;
    }
    r.genA = GenOf(lo);
    r.genB = GenOf(hi);
    r.objA = r.aIsBody0 ? o0 : o1;
    r.objB = r.aIsBody0 ? o1 : o0;
    r.trigger = true;
    scanTriggers_.push_back(r);
  }
  stillTouching_.clear();
  std::sort(scanTriggers_.begin(), scanTriggers_.end(), [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
  scanTriggers_.erase(std::unique(scanTriggers_.begin(), scanTriggers_.end(),
                                 [](const PairRecord& x, const PairRecord& y) { return x.key == y.key; }),
                     scanTriggers_.end());
  MergeTriggers();
  prevTriggers_.swap(curTriggers_);
  byHigherValid_ = false;
  // Trigger events_ first, then the collisions that began.
  for (const PairRecord& r : newContacts_) AddEnterEvent(r, false);
  newContacts_.clear();
}

// An object waiting to be destroyed starts no new contact: in the frame where an old and a new level
// overlap, neither hears of the other. Contacts it already had end as usual when it leaves.
bool ContactEvents::Leaving(const ColliderState& c) {
  return c.col && c.col->gameObject()->destroyPending();
}

void ContactEvents::ResolveColliders(PairRecord& r) const {
  if (!r.manifold) return;  // a trigger pair, known from the start
  const btManifoldPoint& first = r.manifold->getContactPoint(0);
  ColliderState* c0 = w_.registry.ColliderOf(InfoOf(r.manifold->getBody0()), first.m_index0);
  ColliderState* c1 = w_.registry.ColliderOf(InfoOf(r.manifold->getBody1()), first.m_index1);
  r.a = r.aIsBody0 ? c0 : c1;
  r.b = r.aIsBody0 ? c1 : c0;
}

void ContactEvents::AddEnterEvent(const PairRecord& r, bool trigger) {
  PairEvent& ev = events_.emplace_back();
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

void ContactEvents::MergeTriggers() {
  std::vector<PairRecord>& prev = prevTriggers_;
  std::vector<PairRecord>& scan = scanTriggers_;
  std::vector<PairRecord>& out = curTriggers_;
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
      PairEvent& ev = events_.emplace_back();
      ev.type = PairEvent::Type::TriggerExit;
      ev.serialA = r.a->serial;
      ev.serialB = r.b->serial;
      ev.a = Ref<Collider>(r.a->col);
      ev.b = Ref<Collider>(r.b->col);
    } else if (scanFirst) {
      PairRecord& r = scan[j++];
      ResolveColliders(r);
      if (!r.a || !r.b || Leaving(*r.a) || Leaving(*r.b)) continue;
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

void ContactEvents::Depart(ColliderState& c) {
  Scene* scene = c.col->scene();
  bool deliver = !w_.destroying && scene && !scene->tearingDown();
  cancelled_.clear();
  // Events of the last step not handed out yet: an exit goes now, while both sides exist; an
  // enter is dropped, and so is the exit it would have needed.
  for (size_t i = 0; i < events_.size(); ++i) {
    PairEvent& ev = events_[i];
    if (ev.done || (ev.serialA != c.serial && ev.serialB != c.serial)) continue;
    ev.done = true;
    if (ev.type == PairEvent::Type::TriggerExit) {
      Collider* survivor = ev.serialA == c.serial ? ev.b.get() : ev.a.get();
      if (deliver && survivor) Deliver(PairEvent::Type::TriggerExit, nullptr, true, survivor, c.col);
    } else if (ev.type == PairEvent::Type::TriggerEnter) {
      cancelled_.push_back(PairKey(ev.serialA, ev.serialB));
    }
  }
  // The event being handed out right now: if its first side leaves before the second side is told
  // of the entry, the second side hears neither the entry nor an exit.
  if (inFlight_ >= 0) {
    PairEvent& ev = events_[static_cast<size_t>(inFlight_)];
    if (ev.serialA == c.serial && ev.type != PairEvent::Type::TriggerExit && !inFlightSecond_) {
      ev.skipSecond = true;
      cancelled_.push_back(PairKey(ev.serialA, ev.serialB));
    }
  }
  if (c.triggerPairs == 0) return;
  // The pairs with this collider as the lower serial are one run of the sorted list; those with
  // it as the higher one come from the index by higher serial. Both runs ascend, and are merged so
  // the exits go out in the list's order.
  if (!byHigherValid_) IndexByHigher();
  const uint64_t first = static_cast<uint64_t>(c.serial) << 32;
  auto lowRun = std::lower_bound(prevTriggers_.begin(), prevTriggers_.end(), first,
                                 [](const PairRecord& r, uint64_t k) { return r.key < k; });
  size_t i = static_cast<size_t>(lowRun - prevTriggers_.begin());
  size_t h = static_cast<size_t>(std::lower_bound(byHigher_.begin(), byHigher_.end(), first) - byHigher_.begin());
  auto inLowRun = [&](size_t k) { return k < prevTriggers_.size() && (prevTriggers_[k].key >> 32) == c.serial; };
  auto inHighRun = [&](size_t k) { return k < byHigher_.size() && (byHigher_[k] >> 32) == c.serial; };
  while (inLowRun(i) || inHighRun(h)) {
    size_t at;
    if (inLowRun(i) && (!inHighRun(h) || i < (byHigher_[h] & 0xFFFFFFFFu))) at = i++;
    else at = static_cast<size_t>(byHigher_[h++] & 0xFFFFFFFFu);
    PairRecord& r = prevTriggers_[at];
    uint32_t lo = static_cast<uint32_t>(r.key >> 32);
    if (!r.Current()) continue;
    r.dead = true;
    ColliderState* survivor = lo == c.serial ? r.b : r.a;
    --survivor->triggerPairs;
    if (std::find(cancelled_.begin(), cancelled_.end(), r.key) != cancelled_.end()) continue;
    if (deliver) Deliver(PairEvent::Type::TriggerExit, nullptr, true, survivor->col, c.col);
  }
  c.triggerPairs = 0;
}

void ContactEvents::IndexByHigher() {
  byHigher_.clear();
  for (size_t i = 0; i < prevTriggers_.size(); ++i)
    byHigher_.push_back((prevTriggers_[i].key << 32) | static_cast<uint64_t>(i));
  std::sort(byHigher_.begin(), byHigher_.end());
  byHigherValid_ = true;
}

void ContactEvents::Deliver(PairEvent::Type type, const PairEvent* ev, bool toA, Collider* self, Collider* other) {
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

void ContactEvents::DispatchEvents() {
  for (size_t i = 0; i < events_.size(); ++i) {
    if (events_[i].done) continue;
    events_[i].done = true;
    inFlight_ = static_cast<int>(i);
    PairEvent::Type type = events_[i].type;
    Collider* a = events_[i].a.get();
    Collider* b = events_[i].b.get();
    if (a && b) Deliver(type, &events_[i], true, a, b);
    a = events_[i].a.get();
    b = events_[i].b.get();
    inFlightSecond_ = true;  // from here the second side has heard it: leaving now needs an exit
    if (a && b && !events_[i].skipSecond) Deliver(type, &events_[i], false, b, a);
    inFlight_ = -1;
    inFlightSecond_ = false;
  }
  events_.clear();
}

}  // namespace cr::physics
