#pragma once
// Contacts of a step turned into events: trigger pairs are diffed against the last step for enter
// and exit, solid pairs enter when their manifold starts touching. The events go to the components
// after the step; a collider that leaves the world in between sends its exits at once.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/ColliderState.h"
#include "platform/physics/PairRecord.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr::physics {

struct PairEvent {
  enum class Type : uint8_t { TriggerEnter, TriggerExit, CollisionEnter };
  Type type;
  bool done = false;
  bool skipSecond = false;  // the first side left the world while hearing of it
  uint32_t serialA = 0, serialB = 0;
  Ref<Collider> a, b;
  Vec3 relativeVelocity;  // b's minus a's
  int contactCount = 0;
  Vec3 point[Collision::kMaxContacts];
  Vec3 normal[Collision::kMaxContacts];  // from b towards a
  float separation[Collision::kMaxContacts] = {};
};

class ContactEvents {
 public:
  explicit ContactEvents(PhysicsWorld::Impl& world);
  ContactEvents(const ContactEvents&) = delete;
  ContactEvents& operator=(const ContactEvents&) = delete;

  // Before a step: this step's trigger pairs start empty.
  void BeginStep();
  // During a step: a trigger pair whose bounds meet, tested for overlap only (no contact manifold).
  void TriggerPair(const btCollisionObject* o0, const btCollisionObject* o1);
  // This step's pairs from Bullet's manifolds, turned into events.
  void CollectPairs();
  // Hands the events out to the components.
  void DispatchEvents();
  // Before an object leaves Bullet to be re-made: its touching pairs are not new when they reappear.
  void RememberTouching(const btCollisionObject* o);
  // A collider left the world: its pending exits go out now, its pending enters are dropped.
  void Depart(ColliderState& c);
  // Touching pairs after the last step, triggers included.
  int TouchingPairs() const;
  // Room for this many trigger pairs and their events at once (never shrinks): a grown player's
  // trigger over a pile meets about one pair per object of the level.
  void ReserveTriggerPairs(size_t pairs);

  int quietRemovals = 0;  // >0 while objects leave for good: nothing to remember then

 private:
  void MergeTriggers();
  void IndexByHigher();
  void ResolveColliders(PairRecord& r) const;
  static bool Leaving(const ColliderState& c);
  void AddEnterEvent(const PairRecord& r, bool trigger);
  void Deliver(PairEvent::Type type, const PairEvent* ev, bool toA, Collider* self, Collider* other);

  PhysicsWorld::Impl& w_;
  // Trigger pairs touching after the last step, sorted by key (a short list, searched when a
  // collider leaves), and this step's scan of them on awake objects. Solid contacts need no list:
  // each manifold carries its own "touching" mark.
  std::vector<PairRecord> prevTriggers_, curTriggers_, scanTriggers_;
  std::vector<PairRecord> newContacts_;  // solid pairs that began touching this step
  // Solid pairs that were touching on an object we took out of Bullet to re-make it: the re-made
  // contact is not a new one.
  std::vector<uint64_t> stillTouching_;
  std::vector<PairEvent> events_;
  std::vector<uint64_t> cancelled_;
  // The last step's trigger pairs by higher serial ((serial << 32) | place in prevTriggers_), made
  // when a collider first leaves after a step: a level's thousands of leaving colliders each find
  // their pairs without walking the whole list.
  std::vector<uint64_t> byHigher_;
  bool byHigherValid_ = false;
  int inFlight_ = -1;  // the event being handed out
  bool inFlightSecond_ = false;  // its second side is being told
};

}  // namespace cr::physics
