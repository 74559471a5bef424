#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/ObjectPooler.h"
#include "platform/base/Log.h"
#include "platform/data/SceneDataFixture.h"

namespace cr::test {
namespace {

class ObjectPoolerTest : public SceneDataFixture {
 protected:
  // A pooler (made inactive, configured, then woken) with the given records.
  ObjectPooler* MakePooler(std::vector<Pool> pools) {
    GameObject* go = Create("Pooler");
    // The queues are built on waking, so the records have to be in place before the object is
    // activated.
    go->SetActive(false);
    auto* pooler = go->AddComponent<ObjectPooler>();
    pooler->Pools = std::move(pools);
    go->SetActive(true);
    return pooler;
  }
  // The scale goes into the JSON as text: "2" gives a template scaled by 2 on all three axes.
  std::shared_ptr<Template> Effect(const char* name, const char* scale = "1") {
    Write(std::string("templates/") + name + ".json",
          std::string(R"({"name": ")") + name + R"(", "scale": )" + scale + "}");
    return LoadTemplate(std::string("templates/") + name);
  }
};

TEST_F(ObjectPoolerTest, SpawnsCycleThroughTheCopiesOldestFirst) {
  ObjectPooler* pooler = MakePooler({{ObjectType::Landing, Effect("Dust"), 3}});
  const auto& queue = ObjectPooler::PoolDictionary.at(ObjectType::Landing);
  ASSERT_EQ(queue.size(), 3u);
  std::vector<GameObject*> copies;
  // The copies are noted before the first spawn, because spawning moves items within this queue
  // and their order would no longer be the original one.
  for (const auto& ref : queue.items) {
    EXPECT_FALSE(ref->activeSelf());
    EXPECT_EQ(ref->transform()->parent(), pooler->transform());
    copies.push_back(ref.get());
  }
  std::vector<GameObject*> spawned;
  // Four spawns from three copies: the fourth gets copy 0 again although it is still active, and z
  // = i shows which call moved it last.
  for (int i = 0; i < 4; ++i)
    spawned.push_back(pooler->SpawnFromPool(ObjectType::Landing, {0, 0, float(i)}, Quat::identity(), nullptr));
  EXPECT_EQ(spawned, (std::vector<GameObject*>{copies[0], copies[1], copies[2], copies[0]}));
  EXPECT_EQ(copies[0]->transform()->position(), Vec3(0, 0, 3));  // moved to the fourth place
  EXPECT_TRUE(copies[0]->activeSelf());
  EXPECT_EQ(copies[0]->transform()->parent(), pooler->transform());  // no parent: the pooler
}

// With a single copy both spawns return the same object, so whatever the first use left on it is
// visible in the second. An identity rotation counts as "no rotation given": a caller cannot
// straighten a turned copy by passing identity.
TEST_F(ObjectPoolerTest, IdentityRotationKeepsTheLastRotationAndScaleIsReset) {
  ObjectPooler* pooler = MakePooler({{ObjectType::WallJump, Effect("Puff"), 1}});
  GameObject* parent = Create("Holder");
  parent->transform()->SetPosition({5, 0, 0});
  const Quat turned = Quat::Euler(0, 90, 0);
  GameObject* a = pooler->SpawnFromPool(ObjectType::WallJump, {1, 2, 3}, turned, parent->transform());
  a->transform()->SetLocalScale({4, 4, 4});
  GameObject* b = pooler->SpawnFromPool(ObjectType::WallJump, {7, 0, 0}, Quat::identity(), nullptr);
  ASSERT_EQ(a, b);
  EXPECT_LT(Quat::Angle(b->transform()->rotation(), turned), 0.01f);
  // The scale of 4 set during the first use must not carry over into the next spawn.
  EXPECT_EQ(b->transform()->localScale(), Vec3::one());
  EXPECT_EQ(b->transform()->parent(), pooler->transform());
  EXPECT_EQ(b->transform()->position(), Vec3(7, 0, 0));
}

// The two types have different template scales, 2 and 1, so resetting every copy to one would fail
// for ScaleUp.
TEST_F(ObjectPoolerTest, ResetTakesEveryCopyBackAtItsTemplateScale) {
  ObjectPooler* pooler = MakePooler({{ObjectType::ScaleUp, Effect("Grow", "2"), 2},
                                     {ObjectType::BuildingDown, Effect("Burst"), 2}});
  GameObject* holder = Create("LevelThing");
  for (int i = 0; i < 2; ++i) {
    pooler->SpawnFromPool(ObjectType::ScaleUp, {}, Quat::identity(), holder->transform());
    pooler->SpawnFromPool(ObjectType::BuildingDown, {}, Quat::identity(), holder->transform());
  }
  pooler->ResetObjects();
  for (ObjectType t : {ObjectType::ScaleUp, ObjectType::BuildingDown})
    for (const auto& copy : ObjectPooler::PoolDictionary.at(t).items) {
      EXPECT_FALSE(copy->activeSelf());
      EXPECT_EQ(copy->transform()->parent(), pooler->transform());
      EXPECT_EQ(copy->transform()->localScale(), Vec3::one() * (t == ObjectType::ScaleUp ? 2.0f : 1.0f));
    }
}

// The reset takes from the queue a fixed ten times instead of once per copy. Ten reaches all four
// copies here; in a pool of more than ten, one reset would leave the rest as they are.
TEST_F(ObjectPoolerTest, ResetOfOneTypeCyclesTenTimes) {
  ObjectPooler* pooler = MakePooler({{ObjectType::MiniGameTap, Effect("Tap"), 4}});
  std::vector<GameObject*> copies;
  // Four spawns go once round the queue, so copies[0] is at the head again when the reset begins.
  for (int i = 0; i < 4; ++i) copies.push_back(pooler->SpawnFromPool(ObjectType::MiniGameTap, {}, Quat::identity(), nullptr));
  pooler->ResetObjects(ObjectType::MiniGameTap);
  // Ten takes from four: copies 0 and 1 three times, 2 and 3 twice, so the head is copy 2.
  EXPECT_EQ(pooler->SpawnFromPool(ObjectType::MiniGameTap, {}, Quat::identity(), nullptr), copies[2]);
  for (GameObject* c : {copies[0], copies[1], copies[3]}) EXPECT_FALSE(c->activeSelf());
}

TEST_F(ObjectPoolerTest, BadConfigurationsFailAsTheyShould) {
  // Capturing starts before the pooler is made, since the build error is logged while it wakes
  // inside MakePooler.
  LogCapture log;
  ObjectPooler* pooler = MakePooler({{ObjectType::Landing, Effect("A"), 1},
                                     {ObjectType::TopJump, Effect("B"), 0},
                                     {ObjectType::Landing, Effect("C"), 1},
                                     {ObjectType::FootPrint, Effect("D"), 1}});
  // The duplicate fails the build at the second record; the records after it get no queue.
  EXPECT_TRUE(log.Contains("configured twice", LogLevel::Error));
  // A record with zero copies still gets a queue, an empty one, so its spawn below fails on the
  // empty queue and not on a missing type.
  EXPECT_TRUE(ObjectPooler::PoolDictionary.contains(ObjectType::TopJump));
  EXPECT_FALSE(ObjectPooler::PoolDictionary.contains(ObjectType::FootPrint));
  // An unconfigured type warns "Type Yanlış" and spawns nothing.
  EXPECT_THROW(pooler->SpawnFromPool(ObjectType::FootPrint, {}, Quat::identity(), nullptr), std::out_of_range);
  EXPECT_TRUE(log.Contains("Type Yanlış", LogLevel::Warning));
  // Zero copies: the spawn fails.
  EXPECT_THROW(pooler->SpawnFromPool(ObjectType::TopJump, {}, Quat::identity(), nullptr), std::out_of_range);
}

// A parent may come to hold every copy of the types spawned under it. Room for them given ahead
// (or at the first spawn there) keeps the children's list where it is from then on; a copy spawned
// where it already is takes no new place.
TEST_F(ObjectPoolerTest, SpawnRoomKeepsTheChildrenListInPlace) {
  ObjectPooler* pooler = MakePooler({{ObjectType::ScaleUp, Effect("Grow"), 3}, {ObjectType::ScaleDown, Effect("Shrink"), 2},
                                     {ObjectType::Landing, Effect("Dust"), 3}});
  Transform* holder = Create("Holder")->transform();
  Create("Own", holder);
  pooler->ReserveSpawnRoom(*holder, {ObjectType::ScaleUp, ObjectType::ScaleDown, ObjectType::FootPrint});
  EXPECT_GE(holder->children().capacity(), 1u + 3u + 2u);
  Transform* const* held = holder->children().data();
  for (int i = 0; i < 3; ++i) pooler->SpawnFromPool(ObjectType::ScaleUp, {}, Quat::identity(), holder);
  for (int i = 0; i < 2; ++i) pooler->SpawnFromPool(ObjectType::ScaleDown, {}, Quat::identity(), holder);
  EXPECT_EQ(holder->childCount(), 6);
  EXPECT_EQ(holder->children().data(), held);
  // The pooler's own list full to the last place: spawns that leave a copy under it move nothing.
  pooler->ResetObjects();
  Transform* home = pooler->transform();
  home->ReserveChildren(static_cast<size_t>(home->childCount()));
  Transform* const* homeHeld = home->children().data();
  ASSERT_EQ(home->children().capacity(), home->children().size());
  for (int i = 0; i < 4; ++i) pooler->SpawnFromPool(ObjectType::Landing, {}, Quat::identity(), nullptr);
  EXPECT_EQ(home->children().data(), homeHeld);
  // A parent given no room gets it for the whole type at its first spawn.
  Transform* other = Create("Other")->transform();
  pooler->SpawnFromPool(ObjectType::Landing, {}, Quat::identity(), other);
  Transform* const* otherHeld = other->children().data();
  EXPECT_GE(other->children().capacity(), 3u);
  for (int i = 0; i < 2; ++i) pooler->SpawnFromPool(ObjectType::Landing, {}, Quat::identity(), other);
  EXPECT_EQ(other->childCount(), 3);
  EXPECT_EQ(other->children().data(), otherHeld);
}

// An effect left under the old level would be destroyed with it, and the queue would go on holding
// a dead reference that a later spawn would meet.
TEST_F(ObjectPoolerTest, ReplacingALevelTakesItsEffectsBackFirst) {
  ObjectPooler* pooler = MakePooler({{ObjectType::Landing, Effect("Dust"), 2}});
  Write("Resources/Levels/A.json", R"({"name": "A", "components": [{"type": "LevelScript"}], "children": [{"name": "Spot"}]})");
  auto* lm = Create("LevelManager")->AddComponent<LevelManager>();
  // One name is enough: counter 0 asks for entry 1, which wraps to 0, so both calls load A.
  lm->_levelNames = {"A"};
  LevelScript* level = lm->SendNewLevel();
  Transform* spot = level->transform()->Find("Spot");
  // A Ref turns false once its object is destroyed, so it can be tested after the old level has
  // gone, which a plain pointer could not.
  Ref<GameObject> effect = pooler->SpawnFromPool(ObjectType::Landing, {}, Quat::identity(), spot);
  lm->SendNewLevel();
  Tick();  // the old level is destroyed at the end of the frame
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->transform()->parent(), pooler->transform());
  // Two spawns go through both copies of the queue, so a dead one in either place would show.
  EXPECT_NO_THROW(pooler->SpawnFromPool(ObjectType::Landing, {}, Quat::identity(), nullptr));
  EXPECT_NO_THROW(pooler->SpawnFromPool(ObjectType::Landing, {}, Quat::identity(), nullptr));
}

}  // namespace
}  // namespace cr::test
