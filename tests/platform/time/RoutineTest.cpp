/*
 * Checks the life of a routine, a C++ coroutine owned by a component: when each step runs, what
 * ends it and when its frame is freed. StartCoroutine runs the code up to the first co_await at
 * once and then returns a handle; later steps run from the engine's ticks. Routines report through
 * pointers to counters or traces held by the test, and FrameWatch locals show when a frame is
 * destroyed. A stopped routine is freed at once if suspended, but at its next suspension if it is
 * running.
 */
#include "platform/time/Routine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/base/Log.h"

namespace cr::test {
namespace {

// A routine local whose destructor says that the routine's frame is gone.
struct FrameWatch {
  // Borrowed from whoever starts the routine, so the counter has to outlive the routine's frame.
  int* destroyed;
  explicit FrameWatch(int* d) : destroyed(d) {}
  ~FrameWatch() { ++*destroyed; }
};

struct Trace {
  std::vector<std::string> events;
  // Stamping the frame number on each event lets one comparison check both the order and the
  // frame.
  void Add(const std::string& what) { events.push_back(what + "@" + std::to_string(Time::frameCount)); }
};

// The pointers are copied into the coroutine frame, while what they point to stays with the caller
// and must still exist when the routine resumes.
Routine MarkThenWait(bool* marked, int* resumed) {
  *marked = true;
  co_await NextFrame{};
  ++*resumed;
}

// The wait counts scaled time but the result is stored in unscaled time, so a test can measure how
// long it really took.
Routine WaitThenMark(float seconds, double* resumedAt) {
  co_await WaitSeconds{seconds};
  *resumedAt = Time::unscaledTime;
}

Routine WatchedWait(int* destroyed, int* finished, float seconds) {
  FrameWatch watch(destroyed);
  co_await WaitSeconds{seconds};
  ++*finished;
}

Routine ThrowNextFrame(int* destroyed) {
  FrameWatch watch(destroyed);
  co_await NextFrame{};
  throw std::runtime_error("routine broke");
}

Routine ThrowAtOnce() {
  throw std::runtime_error("broke at once");
  // Never reached, but its presence makes this function a coroutine. Without it the exception
  // would leave the plain call before StartCoroutine had received any routine.
  co_return;
}

// Does not end by itself. The first tick is counted inside StartCoroutine, so after n frames the
// count is n + 1.
Routine Counter(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await NextFrame{};
  }
}

// Starts its routines from its hooks, where the frame order matters.
class Starter : public Component {
 public:
  Trace* trace = nullptr;
  int kind = 0;  // 0: WaitSeconds(0), 1: NextFrame, 2: EndOfFrame
  bool started = false;

  static Routine Waiter(Trace* trace, int kind) {
    trace->Add("start");
    if (kind == 0) co_await WaitSeconds{0.0f};
    else if (kind == 1) co_await NextFrame{};
    else co_await EndOfFrame{};
    trace->Add("resume");
  }
  void Update() override {
    // Update runs each frame, and the flag limits it to starting one routine.
    if (started) return;
    started = true;
    StartCoroutine(Waiter(trace, kind));
  }
  void LateUpdate() override {
    // In frame 1 the list holds just "start", so "late" is added; with "resume" it reaches 3 and
    // frame 2 adds nothing. The kind is tested first because starters of kinds 0 and 1 stay in the
    // scene after their local trace is gone.
    if (kind == 2 && trace->events.size() < 3) trace->Add("late");
  }
};

class Holder : public Component {};

class RoutineTest : public SceneFixture {
 protected:
  // Initializers run after the base fixture is built and in the order of declaration, so the
  // object exists before the owner is added to it.
  GameObject* go = Create("owner");
  Holder* owner = go->AddComponent<Holder>();
};

TEST_F(RoutineTest, FirstStepRunsInsideStartCoroutine) {
  bool marked = false;
  int resumed = 0;
  RoutineHandle h = owner->StartCoroutine(MarkThenWait(&marked, &resumed));
  EXPECT_TRUE(marked);
  EXPECT_TRUE(h.running());
  EXPECT_EQ(resumed, 0);
  Tick(1);
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(h.running());
  EXPECT_EQ(scene().routines().count(), 0u);
}

TEST_F(RoutineTest, WaitSecondsCountsScaledTime) {
  struct Case {
    float timeScale;
    int framesBefore, framesAfter;  // still waiting after the first, resumed after the second
  };
  // At 60 frames a second, 1 scaled second takes 60 frames at scale 1 and 120 at scale 0.5. The
  // bounds leave a frame or two on either side.
  for (Case c : {Case{1.0f, 58, 61}, Case{0.5f, 118, 121}}) {
    SCOPED_TRACE(c.timeScale);
    Scene scene;
    Engine engine(scene);
    Holder* h = scene.CreateObject("owner")->AddComponent<Holder>();
    Time::timeScale = c.timeScale;
    double resumedAt = -1.0;
    h->StartCoroutine(WaitThenMark(1.0f, &resumedAt));
    engine.RunFrames(c.framesBefore);
    EXPECT_EQ(resumedAt, -1.0);
    engine.RunFrames(c.framesAfter - c.framesBefore);
    // The expected times are absolute, so each case relies on clocks starting from zero with its
    // fresh scene and engine. The tolerance is a little over one frame of 1/60 s.
    EXPECT_NEAR(resumedAt, 1.0 / c.timeScale, 0.02) << "real seconds";
  }
}

TEST_F(RoutineTest, WaitSecondsResumesOnTheFrameItsTimeIsUp) {
  // Frame times are floats: fifty 0.02 s frames sum to a hair under 1 s, and must still be 1 s.
  struct Case {
    float dt, seconds;
    int frames;
  };
  // The frame count is the wait divided by the frame time, for example 0.5 / 0.02 = 25. A strict
  // comparison of summed floats could come out one frame late.
  for (Case c : {Case{0.02f, 1.0f, 50}, Case{1.0f / 60.0f, 1.0f, 60}, Case{0.02f, 0.5f, 25}, Case{0.1f, 0.3f, 3}}) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.dt << " s frames");
    Scene scene;
    Engine engine(scene);
    Holder* h = scene.CreateObject("owner")->AddComponent<Holder>();
    double resumedAt = -1.0;
    h->StartCoroutine(WaitThenMark(c.seconds, &resumedAt));
    int frames = 0;
    // The cap turns a routine that never resumes into a failed test rather than an endless loop.
    while (resumedAt < 0.0 && frames < 1000) {
      engine.Tick(c.dt);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
  }
}

TEST_F(RoutineTest, WaitSecondsStopsUnderTimeScaleZero) {
  Time::timeScale = 0.0f;
  double resumedAt = -1.0;
  owner->StartCoroutine(WaitThenMark(0.1f, &resumedAt));
  Tick(120);
  EXPECT_EQ(resumedAt, -1.0);
  Time::timeScale = 1.0f;
  // 0.1 s is 6 frames at 60 a second, so 7 leave one to spare.
  Tick(7);
  EXPECT_GT(resumedAt, 0.0);
}

TEST_F(RoutineTest, ZeroWaitAndNextFrameResumeInTheNextFrame) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    Trace trace;
    auto* s = Create("starter")->AddComponent<Starter>();
    s->trace = &trace;
    s->kind = kind;
    // The frame counter runs on from one pass to the next, so the expected frames are relative to
    // it. The next tick is the one in which Update starts the routine.
    const int64_t frame = Time::frameCount + 1;
    Tick(3);
    // A wait of zero seconds must still give up the frame: resuming at once would put both events
    // on the same frame number.
    const std::vector<std::string> expected = {"start@" + std::to_string(frame),
                                               "resume@" + std::to_string(frame + 1)};
    EXPECT_EQ(trace.events, expected);
  }
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateInTheSameFrame) {
  Trace trace;
  auto* s = Create("starter")->AddComponent<Starter>();
  s->trace = &trace;
  s->kind = 2;
  Tick(2);
  const std::vector<std::string> expected = {"start@1", "late@1", "resume@1"};
  EXPECT_EQ(trace.events, expected);
}

TEST_F(RoutineTest, RoutineEndsWithItsOwnersObject) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate);
    GameObject* target = Create("target");
    Holder* h = target->AddComponent<Holder>();
    int destroyed = 0, finished = 0;
    RoutineHandle handle = h->StartCoroutine(WatchedWait(&destroyed, &finished, 1.0f));
    Tick(5);
    EXPECT_EQ(destroyed, 0);
    // Immediate and deferred destruction take different paths, yet by the end of the next tick
    // both must have freed the routine's frame.
    if (immediate) scene().DestroyImmediate(target);
    else scene().Destroy(target);
    Tick(1);
    EXPECT_EQ(destroyed, 1) << "the routine's frame is gone";
    EXPECT_FALSE(handle.running());
    // The 1 s wait would have ended within these 120 frames, so a routine left in the list would
    // show up in finished, and a second free in destroyed.
    Tick(120);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(destroyed, 1);
  }
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLogged) {
  LogCapture log;
  int destroyed = 0, ticks = 0;
  // Started before the counting routine, so the exception comes up first and the same frame must
  // still go on to the other one.
  RoutineHandle bad = owner->StartCoroutine(ThrowNextFrame(&destroyed));
  RoutineHandle good = owner->StartCoroutine(Counter(&ticks));
  Tick(3);
  EXPECT_TRUE(log.Contains("routine broke", LogLevel::Error));
  EXPECT_FALSE(bad.running());
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(good.running());
  // One tick from the first step inside StartCoroutine, then one for each of the 3 frames.
  EXPECT_EQ(ticks, 4);

  // The exception is thrown during StartCoroutine itself, which logs it and returns a handle that
  // is not running instead of passing it to the caller.
  RoutineHandle atOnce = owner->StartCoroutine(ThrowAtOnce());
  EXPECT_TRUE(log.Contains("broke at once", LogLevel::Error));
  EXPECT_FALSE(atOnce.running());
}

// Stops itself on its second step, then would go on after the next wait.
class SelfStopper : public Component {
 public:
  RoutineHandle handle;
  int steps = 0, destroyed = 0;
  bool pastTheStop = false, ranOn = false;
  Routine Run() {
    FrameWatch watch(&destroyed);
    ++steps;
    co_await NextFrame{};
    ++steps;
    // This has to come after the first co_await: the handle is assigned when StartCoroutine
    // returns, and that happens after the first step.
    StopCoroutine(handle);
    pastTheStop = true;  // the step itself finishes
    // The stop takes effect at this suspension, where the frame is destroyed instead of being
    // queued for another frame.
    co_await NextFrame{};
    ranOn = true;
  }
};

TEST_F(RoutineTest, StopCoroutineFromInsideItself) {
  auto* s = Create("stopper")->AddComponent<SelfStopper>();
  s->handle = s->StartCoroutine(s->Run());
  Tick(1);
  EXPECT_EQ(s->steps, 2);
  EXPECT_TRUE(s->pastTheStop);
  EXPECT_EQ(s->destroyed, 1);
  EXPECT_FALSE(s->handle.running());
  Tick(3);
  EXPECT_FALSE(s->ranOn);
}

Routine StopAfterAFrame(Component* c, RoutineHandle* victim) {
  co_await NextFrame{};
  c->StopCoroutine(*victim);
}

TEST_F(RoutineTest, StopCoroutineFromAnotherRoutine) {
  int destroyed = 0, finished = 0;
  RoutineHandle victim = owner->StartCoroutine(WatchedWait(&destroyed, &finished, 1.0f));
  RoutineHandle killer = owner->StartCoroutine(StopAfterAFrame(owner, &victim));
  Tick(1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(victim.running());
  EXPECT_FALSE(killer.running());
  // Ninety frames are 1.5 s, longer than the victim's 1 s wait.
  Tick(90);
  EXPECT_EQ(finished, 0);
}

// The first step of a nested routine stops or destroys the routine that is starting it, while
// that one is still running (not suspended): its frame must live until it suspends.
Routine StopParentAtOnce(Component* c, RoutineHandle* parent) {
  c->StopCoroutine(*parent);
  co_return;
}
Routine DestroyParentOwnerAtOnce(GameObject* parentOwner) {
  parentOwner->scene()->DestroyImmediate(parentOwner);
  co_return;
}

// Kept outside the component, because in the destroying variant the Parent is gone before the test
// reads the results.
struct ParentLog {
  int destroyed = 0;
  bool resumedAfterStart = false, ranOn = false;
};

class Parent : public Component {
 public:
  RoutineHandle self;
  Routine Run(GameObject* other, bool viaDestroy, ParentLog* log) {
    FrameWatch watch(&log->destroyed);
    co_await NextFrame{};
    // The destroying routine belongs to a component on another object, so it does not go down with
    // the object it destroys. After this call the component may no longer exist.
    if (viaDestroy) other->AddComponent<Holder>()->StartCoroutine(DestroyParentOwnerAtOnce(gameObject()));
    else StartCoroutine(StopParentAtOnce(this, &self));
    // Reached through the pointer copied into the coroutine frame, not through a member, since the
    // component may already be destroyed.
    log->resumedAfterStart = true;
    co_await NextFrame{};
    log->ranOn = true;
  }
};

TEST_F(RoutineTest, NestedRoutineMayEndTheRoutineThatStartedIt) {
  for (bool viaDestroy : {false, true}) {
    SCOPED_TRACE(viaDestroy);
    auto* p = Create("parent")->AddComponent<Parent>();
    ParentLog log;
    p->self = p->StartCoroutine(p->Run(Create("other"), viaDestroy, &log));
    // The handle is copied out before the tick, because p may point to a destroyed component
    // afterwards.
    RoutineHandle self = p->self;
    Tick(1);
    EXPECT_TRUE(log.resumedAfterStart) << "the step that started the other routine finishes";
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_FALSE(self.running());
    Tick(2);
    EXPECT_FALSE(log.ranOn);
    EXPECT_EQ(scene().routines().count(), 0u);
  }
}

TEST_F(RoutineTest, StopAllCoroutinesEndsOnlyThatComponentsRoutines) {
  // Both components sit on the same object, which shows that stopping goes by component and not by
  // object.
  Holder* other = go->AddComponent<Holder>();
  int destroyed = 0, finished = 0, ticks = 0;
  owner->StartCoroutine(WatchedWait(&destroyed, &finished, 1.0f));
  owner->StartCoroutine(WatchedWait(&destroyed, &finished, 2.0f));
  other->StartCoroutine(Counter(&ticks));
  owner->StopAllCoroutines();
  // Both routines are suspended in their waits, so their frames are freed at once, without a tick.
  EXPECT_EQ(destroyed, 2);
  Tick(3);
  EXPECT_EQ(ticks, 4);
}

}  // namespace
}  // namespace cr::test
