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

// Bullet's pair hash (its own is private): the two ids packed, then mixed.
unsigned PairHash(unsigned id0, unsigned id1) {
  unsigned key = id0 | (id1 << 16);
  key += ~(key << 15);
  key ^= (key >> 10);
  key += (key << 3);
  key ^= (key >> 6);
  key += ~(key << 11);
  key ^= (key >> 16);
  return key;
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

void PairCache::Reserve(int pairs) {
  btBroadphasePairArray& list = getOverlappingPairArray();
  int capacity = std::max(list.capacity(), 2);
  while (capacity < pairs) capacity *= 2;
  if (capacity == list.capacity()) return;
  list.reserve(capacity);
  // What Bullet does when the list grows by itself: a table as long as the list's capacity,
  // the pairs chained in again under the hash masked by it.
  m_hashTable.resize(capacity);
  m_next.resize(capacity);
  for (int i = 0; i < capacity; ++i) m_hashTable[i] = m_next[i] = BT_NULL_PAIR;
  for (int i = 0; i < list.size(); ++i) {
    const int hash = static_cast<int>(PairHash(static_cast<unsigned>(list[i].m_pProxy0->getUid()),
                                               static_cast<unsigned>(list[i].m_pProxy1->getUid())) &
                                      static_cast<unsigned>(capacity - 1));
    m_next[i] = m_hashTable[hash];
    m_hashTable[hash] = i;
  }
}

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
