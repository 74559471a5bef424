#pragma once
// Bullet's hashed pair cache, with each object's partners kept beside it, so that taking one
// object out of the world costs its own pairs, not a walk over every pair in the world (a level
// root of thousands of colliders destroyed, a floor's pieces let go of).

#include <btBulletCollisionCommon.h>

namespace cr::physics {

class PairCache final : public btHashedOverlappingPairCache {
 public:
  // Adds the pair (when the filter allows it) and notes each side as the other's partner.
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
  // Removes the pair and the partner notes.
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
  // Removes every pair of the proxy, by its partners.
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  // Frees the contact work of every pair of the proxy, by its partners.
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  // Room for this many pairs (rounded up to a power of two, as the table's hash needs), given now
  // instead of at each doubling in a step. The pairs keep their order; only the table is rebuilt.
  void Reserve(int pairs);
};

}  // namespace cr::physics
