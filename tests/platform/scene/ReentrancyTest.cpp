// Hooks that change the world while the engine is walking it: activation, children, components,
// routines and teardown.

#include <gtest/gtest.h>

#include <functional>

#include "SceneFixture.h"
#include "platform/time/Routine.h"

namespace cr::test {
namespace {

// Runs whatever the test hands it from the chosen hook, and counts its hooks.
class Hooked : public Component {
 public:
  // All three hooks start as empty std::function objects, so a test assigns just the one it needs,
  // and each call is guarded because calling an empty one throws. The component passes itself in,
  // so the lambda needs no captured pointer to it.
  std::function<void(Hooked&)> onAwake, onEnable, onDestroy;
  int awakes = 0, enables = 0, starts = 0, updates = 0;
  void Awake() override {
    // Counted before the callback, since the callback may destroy this very component and nothing
    // here may touch a member after that.
    ++awakes;
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override {
    ++enables;
    if (onEnable) onEnable(*this);
  }
  void Start() override { ++starts; }
  void Update() override { ++updates; }
  void OnDestroy() override {
    if (onDestroy) onDestroy(*this);
  }
};

class Counter : public Component {
 public:
  int awakes = 0, starts = 0;
  void Awake() override { ++awakes; }
  void Start() override { ++starts; }
};

class ReentrancyTest : public SceneFixture {};

TEST_F(ReentrancyTest, ObjectThatHidesItselfOnWakeKeepsItsChildrenHidden) {
  GameObject* holder = Create("holder");
  // The holder goes inactive first, so the panel and child are built asleep. Awake then waits for
  // SetActive(true), by which time the hook is assigned.
  holder->SetActive(false);
  GameObject* panel = Create("panel", holder->transform());
  panel->AddComponent<Hooked>()->onAwake = [](Hooked& h) { h.gameObject()->SetActive(false); };
  auto* child = Create("child", panel->transform())->AddComponent<Hooked>();
  holder->SetActive(true);
  Tick(3);
  EXPECT_FALSE(panel->activeSelf());
  // The child's own flag was not changed; it is hidden through the panel. Zero awakes means the
  // activation walk looks at the panel again after its Awake, before it descends.
  EXPECT_FALSE(child->gameObject()->activeInHierarchy());
  EXPECT_EQ(child->updates, 0);
  EXPECT_EQ(child->awakes, 0);
}

TEST_F(ReentrancyTest, ChildrenMadeWhileAParentActivatesAreSafe) {
  GameObject* parent = Create("parent");
  parent->SetActive(false);
  for (int i = 0; i < 3; ++i) {
    auto* h = Create("kid", parent->transform())->AddComponent<Hooked>();
    // Each activation adds siblings, growing the list being walked.
    h->onEnable = [parent](Hooked&) {
      for (int k = 0; k < 8; ++k) parent->scene()->CreateObject("effect", parent->transform())->AddComponent<Counter>();
    };
  }
  parent->SetActive(true);
  Tick();
  for (Transform* t : parent->transform()->children()) {
    EXPECT_TRUE(t->gameObject()->activeInHierarchy());
    if (auto* c = t->gameObject()->GetComponent<Counter>()) {
      EXPECT_EQ(c->starts, 1);
    }
  }
  // Three kids each add 8 effects, so 3 + 24 = 27. A kid enabled twice would add 8 more, so the
  // sum also proves that OnEnable ran once per kid.
  EXPECT_EQ(parent->transform()->childCount(), 3 + 3 * 8);
}

TEST_F(ReentrancyTest, ComponentRemovingItselfOnWakeLeavesTheNextOneAwake) {
  GameObject* go = Create("manager");
  go->SetActive(false);
  // The component is destroyed while its own Awake is still on the stack, so its memory has to
  // last until that call returns.
  go->AddComponent<Hooked>()->onAwake = [](Hooked& h) { h.scene()->DestroyComponent(&h); };
  auto* next = go->AddComponent<Counter>();
  go->SetActive(true);
  Tick();
  EXPECT_EQ(next->awakes, 1);
  EXPECT_EQ(next->starts, 1);
  EXPECT_EQ(go->GetComponent<Hooked>(), nullptr);
  EXPECT_EQ(go->components().size(), 2u) << "erased once the stage is over";
}

TEST_F(ReentrancyTest, NothingCanBeMadeUnderAnObjectBeingDestroyed) {
  GameObject* building = Create("building");
  bool refused = false;
  building->AddComponent<Hooked>()->onDestroy = [&](Hooked& h) {
    try {
      h.scene()->CreateObject("debris", h.transform());
    } catch (const std::invalid_argument&) {
      refused = true;
    }
  };
  GameObject* loose = Create("loose");
  scene().DestroyImmediate(building);
  EXPECT_TRUE(refused);
  EXPECT_THROW(loose->transform()->SetParent(building->transform()), std::invalid_argument);
}

TEST_F(ReentrancyTest, AnObjectAHookDestroysAtTheEndOfTheFrameOutlivesTheHook) {
  // The end of the frame frees its own destroys at once; one made by a hook waits for the stage to
  // end, as the hook may still read it (the sanitizer build sees a read of freed memory).
  GameObject* other = Create("other");
  auto* counter = other->AddComponent<Counter>();
  GameObject* level = Create("level");
  Create("child", level->transform())->AddComponent<Counter>();
  int awakesSeen = -1;
  level->AddComponent<Hooked>()->onDestroy = [&](Hooked& h) {
    h.scene()->DestroyImmediate(other);
    awakesSeen = counter->awakes;
  };
  Tick();
  scene().Destroy(level);
  Tick();
  EXPECT_EQ(awakesSeen, 1);
  EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(ReentrancyTest, SceneTeardownFreesObjectsMadeByOnDestroy) {
  // Leak checks under the sanitizer build see what would be left.
  auto* h = Create("spawner")->AddComponent<Hooked>();
  h->onDestroy = [](Hooked& self) { self.scene()->CreateObject("late")->AddComponent<Counter>(); };
  Tick();
  // Resetting the fixture's scene here runs the hook in the middle of teardown, which adds an
  // object to a scene that is already being emptied.
  scene_.reset();
  EXPECT_EQ(Scene::Current(), nullptr);
}

TEST_F(ReentrancyTest, NestedSceneGivesTheOuterOneBack) {
  {
    Scene inner;
    EXPECT_EQ(Scene::Current(), &inner);
  }
  EXPECT_EQ(Scene::Current(), scene_.get());
}

class SelfStopper : public Component {
 public:
  int steps = 0;
  void Start() override { StartCoroutine(Run()); }
  Routine Run() {
    for (;;) {
      ++steps;
      // This runs while the routine is executing, inside StartCoroutine, so its frame cannot be
      // freed until it suspends at the co_await below.
      StopAllCoroutines();
      co_await NextFrame();
    }
  }
};

TEST_F(ReentrancyTest, RoutineStoppingEverythingInItsFirstStepEnds) {
  auto* s = Create("s")->AddComponent<SelfStopper>();
  Tick(5);
  // A stop that missed the running routine would let it resume in each later frame and give 5
  // steps after 5 ticks.
  EXPECT_EQ(s->steps, 1);
  EXPECT_EQ(scene().routines().count(), 0u);
}

}  // namespace
}  // namespace cr::test
