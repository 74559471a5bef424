/*
 * Keeps, for each collision object, a list of the proxies it shares a broadphase pair with, in
 * step with Bullet's own pair table. Adding and removing go to the base class first, and the lists
 * change only when its pair count did. The two whole-object operations then walk that one object's
 * list instead of the table, and fall back to Bullet's walk when the object has no list.
 */
#include "platform/physics/PairCache.h"

#include <algorithm>
#include <vector>

#include "platform/physics/BodyState.h"

namespace cr::physics {

namespace {

// The partner list rides in the object's ProxyInfo; an object without one (none of ours) is
// handled by Bullet's own walk.
PartnerList* PartnersOf(const btBroadphaseProxy* p) {
  auto* object = static_cast<const btCollisionObject*>(p->m_clientObject);
  const ProxyInfo* info = object ? InfoOf(object) : nullptr;
  return info ? &const_cast<ProxyInfo*>(info)->partners : nullptr;
}

// The order of partners carries no meaning, so the last entry fills the gap: dropping A from [A,
// B, C] leaves [C, B]. A partner that is not listed changes nothing.
void Drop(PartnerList& list, const btBroadphaseProxy* p) {
  auto it = std::find(list.begin(), list.end(), p);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

}  // namespace

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  const int before = getNumOverlappingPairs();
  btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
  // A pair that already exists is returned without being added, and a filtered one gives null.
  // Neither raises the count, so a partner is noted once per pair.
  if (getNumOverlappingPairs() > before) {
    if (auto* list = PartnersOf(a)) list->push_back(b);
    if (auto* list = PartnersOf(b)) list->push_back(a);
  }
  return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
  const int before = getNumOverlappingPairs();
  void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
  if (getNumOverlappingPairs() < before) {
    if (auto* list = PartnersOf(a)) Drop(*list, b);
    if (auto* list = PartnersOf(b)) Drop(*list, a);
  }
  return info;
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  PartnerList* list = PartnersOf(proxy);
  if (!list) {
    btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
    return;
  }
  // Each removal also drops the partner from this same list, so the loop takes the back entry
  // afresh every time instead of holding an iterator.
  while (!list->empty()) {
    btBroadphaseProxy* other = list->back();
    const size_t size = list->size();
    removeOverlappingPair(proxy, other, dispatcher);
    if (list->size() == size) list->pop_back();  // a note without its pair: nothing to remove
  }
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  PartnerList* list = PartnersOf(proxy);
  if (!list) {
    btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
    return;
  }
  // Cleaning leaves the pair in the table, so the list does not change under this loop.
  for (btBroadphaseProxy* other : *list)
    if (btBroadphasePair* pair = findPair(proxy, other)) cleanOverlappingPair(*pair, dispatcher);
}

}  // namespace cr::physics
