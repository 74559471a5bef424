// One lifetime per object: alive, waiting to be destroyed with its whole subtree, destroying (the
// hierarchy locked), gone. Objects moved out of a waiting tree live on whole; lookups skip what waits.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "SceneFixture.h"

namespace cr::test {
namespace {

// Runs what the test hands it from its hooks and counts them.
class Hooks : public Component {
 public:
  // Both handlers start empty and are tested before the call, so a component without one only
  // counts its hooks.
  std::function<void(Hooks&)> onDisable, onDestroy;
  int enables = 0, disables = 0, destroys = 0;
  void OnEnable() override { ++enables; }
  void OnDisable() override {
    // The count goes up before the handler runs, so the call is already counted if the handler
    // sets off further hooks.
    ++disables;
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override {
    ++destroys;
    if (onDestroy) onDestroy(*this);
  }
};

// Adds no behaviour; the tests need it only as a type to look up or to add.
class Player : public Component {};

class LifetimeTest : public SceneFixture {
 protected:
  // A level root with a floor holding a pooled effect (effect/spark), and an inactive pool.
  void BuildLevel() {
    level = Create("Level");
    levelHooks = level->AddComponent<Hooks>();
    GameObject* floor = Create("Floor", level->transform());
    effect = Create("Effect", floor->transform());
    effectHooks = effect->AddComponent<Hooks>();
    spark = Create("Spark", effect->transform());
    pool = Create("Pool");
    // Whatever is parented here turns inactive in the hierarchy while its own active flag stays as
    // it was.
    pool->SetActive(false);
    Tick();
  }
  // The whole effect came through as it was: alive, its components there, usable again.
  void ExpectEffectWhole() {
    // An ASSERT, because the lines below go through the raw effect and spark pointers, which must
    // not be read once the objects are gone. It returns from this helper only, not from the
    // calling test.
    ASSERT_TRUE(effectRef) << "the effect lives on";
    EXPECT_TRUE(sparkRef) << "and its child with it";
    EXPECT_EQ(effect->lifetime(), Lifetime::Alive);
    EXPECT_EQ(spark->lifetime(), Lifetime::Alive);
    EXPECT_EQ(effect->GetComponent<Hooks>(), effectHooks);
    EXPECT_EQ(effectHooks->destroys, 0);
    EXPECT_EQ(effect->transform()->parent(), pool->transform());
    // Usable as any object: take it out again, make a child under it, destroy it later.
    effect->transform()->SetParent(nullptr);
    // Being out of the inactive pool matters as much as this flag: under the pool the check below
    // would fail even with the flag set.
    effect->SetActive(true);
    EXPECT_TRUE(effectHooks->isActiveAndEnabled());
    EXPECT_NO_THROW(Create("Smoke", effect->transform()));
    scene().Destroy(effect);
    Tick();
    EXPECT_FALSE(effectRef) << "a later destroy works";
    EXPECT_EQ(effectHooks, nullptr);
  }

  // The raw pointers here do not notice when their object dies, so tests check survival through a
  // Ref and leave these alone after a destroy.
  GameObject* level = nullptr;
  Hooks* levelHooks = nullptr;
  GameObject* effect = nullptr;
  Ref<Hooks> effectHooks;
  GameObject* spark = nullptr;
  GameObject* pool = nullptr;
  // BuildLevel does not set these. A test must assign them before it calls ExpectEffectWhole, or
  // the first assertion there fails.
  Ref<GameObject> effectRef, sparkRef;
};

TEST_F(LifetimeTest, PoolTakingItsEffectBackInOnDisableOfTheLevelKeepsItWhole) {
  BuildLevel();
  effectRef = effect;
  sparkRef = spark;
  Ref<GameObject> levelRef(level);
  // Runs inside Tick, when the waiting level is switched off. The effect lands under an inactive
  // pool, so it stays off and must not get a second OnDisable.
  levelHooks->onDisable = [this](Hooks&) { effect->transform()->SetParent(pool->transform()); };
  scene().Destroy(level);
  EXPECT_EQ(effect->lifetime(), Lifetime::DestroyPending) << "the whole subtree waits";
  Tick();
  EXPECT_FALSE(levelRef);
  EXPECT_EQ(effectHooks->disables, 1) << "switched off with the level, then kept";
  ExpectEffectWhole();
}

TEST_F(LifetimeTest, ObjectMovedOutOfAWaitingTreeBeforeTheEndOfTheFrameLivesOn) {
  BuildLevel();
  effectRef = effect;
  sparkRef = spark;
  scene().Destroy(level);
  // Only the effect is moved, yet the spark below it must come back to Alive as well: leaving the
  // waiting tree clears the state for the whole moved subtree.
  effect->transform()->SetParent(pool->transform());
  EXPECT_EQ(effect->lifetime(), Lifetime::Alive);
  EXPECT_EQ(spark->lifetime(), Lifetime::Alive);
  Tick();
  ExpectEffectWhole();
}

TEST_F(LifetimeTest, ObjectMovedIntoAWaitingTreeGoesWithIt) {
  BuildLevel();
  GameObject* loose = Create("Loose");
  Ref<GameObject> looseRef(loose);
  scene().Destroy(level);
  // No Destroy call ever names this object; joining the waiting tree is enough to give it the
  // pending state at once.
  loose->transform()->SetParent(level->transform());
  EXPECT_EQ(loose->lifetime(), Lifetime::DestroyPending);
  Tick();
  EXPECT_FALSE(looseRef);
}

TEST_F(LifetimeTest, ObjectMadeUnderAWaitingOrInactiveParentTakesItsState) {
  BuildLevel();
  scene().Destroy(level);
  GameObject* late = Create("Late", level->transform());
  Ref<GameObject> lateRef(late);
  EXPECT_EQ(late->lifetime(), Lifetime::DestroyPending);
  GameObject* hidden = Create("Hidden", pool->transform());
  // The object is inactive through its parent, so OnEnable is held back until the pool is switched
  // on below.
  auto* hooks = hidden->AddComponent<Hooks>();
  EXPECT_FALSE(hidden->activeInHierarchy());
  EXPECT_TRUE(hidden->activeSelf());
  EXPECT_EQ(hooks->enables, 0);
  EXPECT_EQ(pool->transform()->childCount(), 1);
  EXPECT_EQ(hidden->transform()->parent(), pool->transform());
  Tick();
  EXPECT_FALSE(lateRef) << "made in a waiting tree, it goes with it";
  pool->SetActive(true);
  EXPECT_TRUE(hidden->activeInHierarchy());
  EXPECT_EQ(hooks->enables, 1);
}

TEST_F(LifetimeTest, HierarchyIsLockedWhileTheDestroyHooksRun) {
  BuildLevel();
  effectRef = effect;
  sparkRef = spark;
  GameObject* outsider = Create("Outsider");
  // These stay empty if nothing is thrown. The searches below then return npos and the checks
  // fail, so a missing refusal cannot pass unnoticed.
  std::string moveOut, moveIn, reorder;
  levelHooks->onDestroy = [&](Hooks&) {
    EXPECT_EQ(effect->lifetime(), Lifetime::Destroying);
    try {
      effect->transform()->SetParent(pool->transform());
    } catch (const std::logic_error& e) {
      moveOut = e.what();
    }
    try {
      // Moving in is reported as invalid_argument, the narrower type: a plain logic_error would
      // not be caught here and would leave the hook.
      outsider->transform()->SetParent(spark->transform());
    } catch (const std::invalid_argument& e) {
      moveIn = e.what();
    }
    try {
      // The spark is an only child and already has index 0, so even a reorder that would change
      // nothing is refused.
      spark->transform()->SetSiblingIndex(0);
    } catch (const std::logic_error& e) {
      reorder = e.what();
    }
  };
  // The hooks run inside this call, so the three messages are filled in before the next line and
  // no Tick is needed.
  scene().DestroyImmediate(level);
  EXPECT_NE(moveOut.find("cannot move \"Level/Floor/Effect\": its tree is being destroyed"), std::string::npos) << moveOut;
  EXPECT_NE(moveIn.find("which is being destroyed"), std::string::npos) << moveIn;
  EXPECT_NE(reorder.find("while its destroy hooks run"), std::string::npos) << reorder;
  // Never half destroyed: the effect went with its tree, hooks and all; the outsider is untouched.
  EXPECT_FALSE(effectRef);
  EXPECT_FALSE(sparkRef);
  EXPECT_EQ(outsider->lifetime(), Lifetime::Alive);
  EXPECT_EQ(outsider->transform()->parent(), nullptr);
  Tick();
}

TEST_F(LifetimeTest, ComponentCannotBeAddedToAnObjectBeingDestroyed) {
  BuildLevel();
  bool refused = false;
  // The exception is caught within the handler, so it does not unwind through the scene's destroy
  // walk.
  levelHooks->onDestroy = [&](Hooks& h) {
    try {
      h.gameObject()->AddComponent<Player>();
    } catch (const std::logic_error&) {
      refused = true;
    }
  };
  scene().DestroyImmediate(level);
  EXPECT_TRUE(refused);
}

TEST_F(LifetimeTest, LookupsSkipTheSubtreeOfALevelWaitingToBeDestroyed) {
  // The frame where the old level and the new one coexist.
  GameObject* oldLevel = Create("Level");
  // Both levels use the same names and shape, so only the lifetime state can tell the old player
  // from the new one.
  GameObject* oldPlayer = Create("Player", Create("Track", oldLevel->transform())->transform());
  oldPlayer->AddComponent<Player>();
  Tick();
  scene().Destroy(oldLevel);
  GameObject* newLevel = Create("Level");
  GameObject* newPlayer = Create("Player", Create("Track", newLevel->transform())->transform());
  auto* fresh = newPlayer->AddComponent<Player>();
  EXPECT_EQ(scene().FindFirstActive<Player>(), fresh);
  EXPECT_EQ(scene().FindObject("Player"), newPlayer);
  EXPECT_EQ(scene().FindObject("Level"), newLevel);
  EXPECT_TRUE(oldPlayer->destroyPending());
  // Taken out of the waiting tree, the old player is found again.
  scene().DestroyImmediate(newLevel);
  // The new level had to go first: with both players alive, the lookup below would have two
  // matches.
  oldPlayer->transform()->SetParent(nullptr);
  EXPECT_EQ(scene().FindFirstActive<Player>(), oldPlayer->GetComponent<Player>());
}

TEST_F(LifetimeTest, DestroyingAnObjectTwiceOrItsChildFirstIsHarmless) {
  BuildLevel();
  Ref<GameObject> sparkLeft(spark);
  // The spark is now queued twice over, by itself and as part of the level, and the level is
  // queued twice as well.
  scene().Destroy(spark);
  scene().Destroy(level);
  scene().Destroy(level);
  // A third request for the level arrives while its own destruction is already under way.
  levelHooks->onDisable = [this](Hooks&) { scene().DestroyImmediate(level); };
  Tick();
  EXPECT_FALSE(sparkLeft);
  EXPECT_EQ(effectHooks, nullptr);
  // BuildLevel makes five objects and four of them belong to the level's tree, so 5 - 4 = 1. An
  // object taken off the count twice would show up here.
  EXPECT_EQ(scene().objectCount(), 1u) << "only the pool is left";
}

}  // namespace
}  // namespace cr::test
