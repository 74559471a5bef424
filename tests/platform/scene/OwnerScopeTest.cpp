// Work started by a component's code belongs to its object and ends silently with it: tweens,
// delayed calls, listeners added from code and routines, however deep the code that made them.

#include "platform/scene/OwnerScope.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/base/Event.h"
#include "platform/time/Routine.h"
#include "platform/time/Tween.h"

namespace cr::test {
namespace {

// Lives on another object and fires every frame.
class Broadcaster : public Component {
 public:
  // Belongs to an object that outlives the workers, so a listener left behind by a destroyed
  // worker would still be called every frame.
  Event<> ping;
  void Update() override { ping.Invoke(); }
};

// Starts one kind of work in Start that writes into its own fields (through `this`) and counts
// every write in a counter the test owns.
class Worker : public Component {
 public:
  // Has to be assigned before the first tick, since Start is what calls it. Touch uses the counter
  // below without a null check, so that must be set by then too.
  std::function<void(Worker&)> start;
  int* writes = nullptr;
  float size = 1.0f;
  void Touch() {
    size += 1.0f;  // a write into freed memory if the work outlived the object
    ++*writes;
  }
  void Start() override {
    // Calling an empty std::function throws, and some tests use a worker only to host a routine.
    if (start) start(*this);
  }
};

// Has no end of its own: it stops only when something outside stops it, here the end of the
// worker's object.
Routine TouchEveryFrame(Worker* w) {
  for (;;) {
    w->Touch();
    co_await NextFrame{};
  }
}

Routine TweenAfterAFrame(Worker* w) {
  co_await NextFrame{};
  // Made after the first suspension, when Start has long returned, so the owner has to come from
  // the routine step that is running.
  Tweens::DelayedCall(0.05f, [w] { w->Touch(); });
}

class OwnerScopeTest : public SceneFixture {
 protected:
  // This initializer runs during construction, before SetUp, so the base fixture must already be
  // able to create objects in its constructor.
  Broadcaster* broadcaster = Create("Broadcaster")->AddComponent<Broadcaster>();
};

TEST_F(OwnerScopeTest, WorkStartedByAComponentEndsWithItsObject) {
  struct Case {
    const char* what;
    std::function<void(Worker&)> start;
  };
  Broadcaster* b = broadcaster;
  const Case cases[] = {
      {"float tween capturing this",
       [](Worker& w) { Tweens::To([&w] { return w.size; }, [&w](float) { w.Touch(); }, 10.0f, 5.0f); }},
      {"vector tween", [](Worker& w) { Tweens::To([] { return Vec3{}; }, [&w](Vec3) { w.Touch(); }, Vec3{1, 1, 1}, 5.0f); }},
      {"delayed call", [](Worker& w) { Tweens::DelayedCall(0.5f, [&w] { w.Touch(); }); }},
      {"delayed call on the scene's manager", [](Worker& w) { w.scene()->tweens().DelayedCall(0.5f, [&w] { w.Touch(); }); }},
      {"scale tween of another object",
       [](Worker& w) {
         // The tween's target is never destroyed here, so only the tie to the worker that made it
         // can end the tween.
         Transform* other = w.scene()->CreateObject("Other")->transform();
         Tweens::ScaleTo(other, 3.0f, 5.0f).OnUpdate([&w] { w.Touch(); });
       }},
      {"listener added from code", [b](Worker& w) { b->ping.AddListener([&w] { w.Touch(); }); }},
      {"routine", [](Worker& w) { w.StartCoroutine(TouchEveryFrame(&w)); }},
      {"tween made in a routine step", [](Worker& w) { w.StartCoroutine(TweenAfterAFrame(&w)); }},
      {"tween made in a tween callback",
       [](Worker& w) {
         // The outer call is due at once and the inner one 0.5 s later. The ten ticks before the
         // destroy cover only 0.2 s, so the inner call is still waiting when the worker goes.
         Tweens::DelayedCall(0.0f, [&w] { Tweens::DelayedCall(0.5f, [&w] { w.Touch(); }); });
       }},
      {"tween made in an event callback",
       [b](Worker& w) {
         b->ping.AddListener([&w] {
           // The size starts at 1 and the first Touch makes it 2, so later pings stop adding
           // tweens once one has written.
           if (w.size < 1.5f) Tweens::To([&w] { return w.size; }, [&w](float) { w.Touch(); }, 10.0f, 5.0f);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int writes = 0;
    GameObject* go = Create("Worker");
    auto* w = go->AddComponent<Worker>();
    w->writes = &writes;
    w->start = c.start;
    Tick(10, 0.02f);
    scene().Destroy(go);
    Tick();
    // Read only after the tick that carries out the deferred destroy, because the worker may still
    // write during that frame. The 60 ticks that follow cover 1.2 s, well past the 0.5 s delays
    // above.
    const int atDestroy = writes;
    Tick(60, 0.02f);
    EXPECT_EQ(writes, atDestroy) << "nothing ran after the object was destroyed";
    // The listener must be gone from the event, not merely silent.
    EXPECT_EQ(broadcaster->ping.listenerCount(), 0u);
  }
}

TEST_F(OwnerScopeTest, WorkStartedInsideAHookRunsUntilTheObjectGoes) {
  int writes = 0;
  GameObject* go = Create("Worker");
  auto* w = go->AddComponent<Worker>();
  w->writes = &writes;
  w->start = [](Worker& self) { Tweens::DelayedCall(0.1f, [&self] { self.Touch(); }); };
  // Ten ticks make 0.2 s, past the 0.1 s delay, so the call has run, and exactly once.
  Tick(10, 0.02f);
  EXPECT_EQ(writes, 1) << "owned work runs normally while its object lives";
}

TEST_F(OwnerScopeTest, UnownedFormsOutliveTheObjectThatMadeThem) {
  int tweenCalls = 0, listenerCalls = 0, routineSteps = 0;
  GameObject* go = Create("Maker");
  auto* w = go->AddComponent<Worker>();
  Broadcaster* b = broadcaster;
  w->start = [&, b](Worker& self) {
    // A null link takes away the owner that the tween got from the running hook.
    Tweens::DelayedCall(0.5f, [&] { ++tweenCalls; }).SetLink(nullptr);
    b->ping.AddUnownedListener([&] { ++listenerCalls; });
    // The counter is passed as a parameter because a coroutine copies its parameters into its own
    // frame. A capture would live in the temporary lambda, which is gone once this statement ends,
    // while the routine goes on.
    self.scene()->routines().Start(nullptr, [](int* steps) -> Routine {
      for (;;) {
        ++*steps;
        co_await NextFrame{};
      }
    }(&routineSteps));
  };
  Tick();
  scene().Destroy(go);
  // 40 ticks of 0.02 s are 0.8 s, enough for the 0.5 s call to run after its maker is gone.
  Tick(40, 0.02f);
  EXPECT_EQ(tweenCalls, 1);
  EXPECT_GE(listenerCalls, 40);
  EXPECT_GE(routineSteps, 40);
}

TEST_F(OwnerScopeTest, TweenGivenToAnotherObjectEndsWithThatOne) {
  int calls = 0;
  GameObject* keeper = Create("Keeper");
  GameObject* go = Create("Maker");
  auto* w = go->AddComponent<Worker>();
  // The link replaces the maker as owner; it does not add a second one.
  w->start = [&](Worker&) { Tweens::DelayedCall(0.5f, [&] { ++calls; }).SetLink(keeper); };
  Tick();
  scene().Destroy(go);
  Tick(40, 0.02f);
  EXPECT_EQ(calls, 1) << "the maker's end does not end it";
  // Made from the test body with no component running, so the keeper is its only owner. The keeper
  // goes at the end of the next frame, long before the 0.5 s are over.
  Tweens::DelayedCall(0.5f, [&] { ++calls; }).SetLink(keeper);
  scene().Destroy(keeper);
  Tick(40, 0.02f);
  EXPECT_EQ(calls, 1) << "the keeper's does";
}

TEST_F(OwnerScopeTest, TweenMadeByAComponentThatDestroyedItsOwnObjectNeverRuns) {
  int writes = 0;
  GameObject* go = Create("Worker");
  auto* w = go->AddComponent<Worker>();
  w->writes = &writes;
  w->start = [](Worker& self) {
    self.scene()->DestroyImmediate(self.gameObject());
    // The running component is still the one just destroyed, so a tween made now has an owner that
    // is already gone. With no delay it would be due at once, and its callback would write through
    // a dead reference.
    Tweens::DelayedCall(0.0f, [&self] { self.Touch(); });
  };
  Tick(5);
  EXPECT_EQ(writes, 0);
}

TEST_F(OwnerScopeTest, ScopeNamesTheRunningComponentAndIsRestored) {
  EXPECT_FALSE(OwnerScope::active());
  GameObject* go = Create("Worker");
  auto* w = go->AddComponent<Worker>();
  std::vector<std::string> seen;
  w->start = [&](Worker& self) {
    seen.push_back(OwnerScope::component() == &self ? "self" : "other");
    {
      // An inner scope with a null owner hides the outer one until its block ends; the check after
      // the block shows the worker's object is back.
      OwnerScope none(nullptr);
      seen.push_back(OwnerScope::active() ? "owned" : "unowned");
    }
    seen.push_back(OwnerScope::object().get() == self.gameObject() ? "object" : "none");
  };
  Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"self", "unowned", "object"}));
  EXPECT_FALSE(OwnerScope::active());
}

// --- events --------------------------------------------------------------------------------

TEST_F(OwnerScopeTest, ListenersMayChangeTheEventWhileItRuns) {
  std::vector<std::string> calls;
  Event<int> hit;
  hit.AddListener([&](int n) {
    calls.push_back("first " + std::to_string(n));
    // Added while the event is calling its listeners, so it takes no part in that call and "added
    // 1" never appears.
    hit.AddListener([&](int m) { calls.push_back("added " + std::to_string(m)); });
  });
  hit.AddListener([&](int n) { calls.push_back("second " + std::to_string(n)); });
  hit.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1"})) << "one added meanwhile waits";
  calls.clear();
  hit.RemoveAllListeners();
  hit.AddListener([&](int) {
    calls.push_back("clears");
    hit.RemoveAllListeners();
  });
  // Removed by the listener before it, within the same call, so it must be skipped although the
  // event had already begun. The second Invoke then finds no listeners, which leaves a single
  // "clears".
  hit.AddListener([&](int) { calls.push_back("never"); });
  hit.Invoke(2);
  hit.Invoke(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"clears"}));
  EXPECT_EQ(hit.listenerCount(), 0u);

  // A listener that destroys the event itself ends the call cleanly.
  std::optional<Event<>> held;
  held.emplace();
  int after = 0;
  // This runs the event's destructor while its own Invoke is still on the stack, so Invoke may not
  // touch the event afterwards or go on to the second listener.
  held->AddListener([&] { held.reset(); });
  held->AddListener([&] { ++after; });
  held->Invoke();
  EXPECT_FALSE(held.has_value());
  EXPECT_EQ(after, 0);
}

// --- routine handles -----------------------------------------------------------------------

Routine Forever() {
  for (;;) co_await NextFrame{};
}

TEST_F(OwnerScopeTest, RoutineHandleOutlivingItsSceneReadsEnded) {
  GameObject* go = Create("Owner");
  RoutineHandle old = go->AddComponent<Worker>()->StartCoroutine(Forever());
  ASSERT_TRUE(old.running());
  // The handle now outlives the scene that ran its routine, so it has to answer without reaching
  // into that scene.
  scene_.reset();
  EXPECT_FALSE(old.running());
  // A new scene's routine, even at the same address and number, is not the old one.
  Scene next;
  Worker* w = next.CreateObject("Owner")->AddComponent<Worker>();
  RoutineHandle fresh = w->StartCoroutine(Forever());
  EXPECT_TRUE(fresh.running());
  EXPECT_FALSE(old.running());
  // A stale handle must match nothing, even when passed to a worker whose own routine could carry
  // the same number.
  w->StopCoroutine(old);
  EXPECT_TRUE(fresh.running()) << "stopping the old handle leaves the new routine alone";
}

}  // namespace
}  // namespace cr::test
