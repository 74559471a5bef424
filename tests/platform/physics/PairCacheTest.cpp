// The broadphase's pairs stay true to the world while objects come and go in every way the game
// takes them out: no pair may outlive one of its objects, and each object's partner list holds
// exactly its pairs (removals go by those lists, not by a walk over every pair).

#include <map>
#include <set>

#include "PhysicsFixture.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace cr::test {
namespace {

enum class Removal { Destroyed, LevelDestroyed, ColliderOff, Deactivated, MadeDynamic, Shrunk };

struct PairCase {
  const char* name;
  Removal removal;
};

class PairsFixture : public PhysicsFixture {
 protected:
  // A heap of crates resting on one another and on the ground: many pairs per object.
  std::vector<Ref<GameObject>> Heap(int crates) {
    Ground();
    std::vector<Ref<GameObject>> out;
    for (int i = 0; i < crates; ++i) {
      GameObject* crate = Box("Crate", {static_cast<float>(i % 4) * 1.05f, 0.6f + 1.05f * static_cast<float>(i / 12),
                                        static_cast<float>((i / 4) % 3) * 1.05f}, {1, 1, 1});
      Body(crate);
      out.emplace_back(crate);
    }
    return out;
  }

  // Every pair names two objects in the world, and each object lists exactly the others it pairs with.
  void ExpectPairsTrue() {
    PhysicsWorld::Impl& w = world().impl();
    std::set<const btBroadphaseProxy*> live;
    const btCollisionObjectArray& objects = w.world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) live.insert(objects[i]->getBroadphaseHandle());
    std::map<const btBroadphaseProxy*, std::multiset<const btBroadphaseProxy*>> fromPairs;
    btOverlappingPairCache& cache = *w.broadphase.getOverlappingPairCache();
    for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
      const btBroadphasePair& p = cache.getOverlappingPairArray()[i];
      ASSERT_TRUE(live.count(p.m_pProxy0) && live.count(p.m_pProxy1)) << "a pair outlived one of its objects";
      fromPairs[p.m_pProxy0].insert(p.m_pProxy1);
      fromPairs[p.m_pProxy1].insert(p.m_pProxy0);
    }
    for (const btBroadphaseProxy* proxy : live) {
      const auto* info = physics::InfoOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      ASSERT_NE(info, nullptr);
      std::multiset<const btBroadphaseProxy*> listed(info->partners.begin(), info->partners.end());
      EXPECT_EQ(listed, fromPairs[proxy]);
    }
  }
};

class PairCacheTest : public PairsFixture, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairCacheTest, PairsFollowObjectsThatLeave) {
  const PairCase& k = GetParam();
  Ground();
  Transform* level = Create("Level")->transform();
  Ref<GameObject> levelObject(level->gameObject());
  std::vector<Ref<GameObject>> crates;
  std::vector<GameObject*> pieces;
  // A heap of crates resting on one another and on kinematic floor pieces, and static walls
  // among them: many pairs per object.
  for (int i = 0; i < 12; ++i) {
    GameObject* piece = Box("Piece", {static_cast<float>(i % 4) * 1.1f, 0.5f, static_cast<float>(i / 4) * 1.1f}, {1.2f, 1, 1.2f}, level);
    Body(piece, 5, true);
    pieces.push_back(piece);
  }
  for (int i = 0; i < 6; ++i) Box("Wall", {-1.2f, 1.0f, static_cast<float>(i) * 0.6f}, {0.4f, 2, 0.7f}, level);
  for (int i = 0; i < 24; ++i) {
    GameObject* crate = Box("Crate", {static_cast<float>(i % 4) * 1.05f, 1.6f + 1.05f * static_cast<float>(i / 12),
                                      static_cast<float>((i / 4) % 3) * 1.05f}, {1, 1, 1}, i % 2 ? level : nullptr);
    Body(crate);
    crates.emplace_back(crate);
  }
  Steps(30);
  ASSERT_GT(world().impl().broadphase.getOverlappingPairCache()->getNumOverlappingPairs(), 60);
  ExpectPairsTrue();
  for (size_t i = 0; i < pieces.size(); i += 2) {
    GameObject* piece = pieces[i];
    switch (k.removal) {
      case Removal::Destroyed: scene().DestroyImmediate(piece); break;
      case Removal::LevelDestroyed: break;
      case Removal::ColliderOff: piece->GetComponent<BoxCollider>()->SetEnabled(false); break;
      case Removal::Deactivated: piece->SetActive(false); break;
      case Removal::MadeDynamic: piece->GetComponent<Rigidbody>()->SetIsKinematic(false); break;
      case Removal::Shrunk: piece->GetComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f}); break;
    }
  }
  if (k.removal == Removal::LevelDestroyed) scene().DestroyImmediate(level->gameObject());
  for (size_t i = 0; i < 3; ++i)
    if (GameObject* c = crates[i].get()) c->GetComponent<BoxCollider>()->SetEnabled(false);
  Step();
  ExpectPairsTrue();
  Steps(40);  // what fell finds new pairs
  ExpectPairsTrue();
  // Everything goes but the ground: no pair is left.
  for (const Ref<GameObject>& c : crates)
    if (GameObject* go = c.get()) scene().DestroyImmediate(go);
  if (GameObject* go = levelObject.get()) scene().DestroyImmediate(go);
  Step();
  ExpectPairsTrue();
  EXPECT_EQ(world().impl().broadphase.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
}

// Room given ahead rebuilds Bullet's hash table: every pair must still be found under its two
// proxies (a wrong hash would let the next step add each pair again), and play must then add
// and remove pairs without the table growing.
TEST_F(PairsFixture, ReservedRoomKeepsEveryPairFound) {
  std::vector<Ref<GameObject>> crates = Heap(24);
  Steps(30);
  physics::PairCache& cache = world().impl().pairs;
  const int pairs = cache.getNumOverlappingPairs();
  ASSERT_GT(pairs, 30);
  const int before = cache.getOverlappingPairArray().capacity();
  cache.Reserve(before * 4 + 1);
  const int capacity = cache.getOverlappingPairArray().capacity();
  EXPECT_EQ(capacity, before * 8) << "rounded up to a power of two";
  EXPECT_EQ(cache.getNumOverlappingPairs(), pairs);
  for (int i = 0; i < pairs; ++i) {
    btBroadphasePair& p = cache.getOverlappingPairArray()[i];
    EXPECT_EQ(cache.findPair(p.m_pProxy0, p.m_pProxy1), &p) << "pair " << i;
    EXPECT_EQ(cache.addOverlappingPair(p.m_pProxy1, p.m_pProxy0), &p) << "pair " << i << " added twice";
  }
  EXPECT_EQ(cache.getNumOverlappingPairs(), pairs);
  ExpectPairsTrue();
  cache.Reserve(capacity / 2);
  EXPECT_EQ(cache.getOverlappingPairArray().capacity(), capacity) << "room never shrinks";
  // Play on: crates knocked about and taken away.
  for (size_t i = 0; i < crates.size(); i += 3) crates[i]->GetComponent<Rigidbody>()->AddForce({0, 400, 0}, ForceMode::Impulse);
  Steps(40);
  ExpectPairsTrue();
  for (size_t i = 1; i < crates.size(); i += 2) scene().DestroyImmediate(crates[i].get());
  Step();
  ExpectPairsTrue();
  EXPECT_EQ(cache.getOverlappingPairArray().capacity(), capacity);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairCacheTest,
                         ::testing::Values(PairCase{"Destroyed", Removal::Destroyed},
                                           PairCase{"LevelDestroyed", Removal::LevelDestroyed},
                                           PairCase{"ColliderOff", Removal::ColliderOff},
                                           PairCase{"Deactivated", Removal::Deactivated},
                                           PairCase{"MadeDynamic", Removal::MadeDynamic},
                                           PairCase{"Shrunk", Removal::Shrunk}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr::test
