/*
 * Checks when components get their hooks and how objects come and go: waking, starting, the stages
 * of a frame, switching on and off, destruction and lookups. Small components write a line for
 * each hook into one shared list, and the tests compare that list, or positions in it, with the
 * order they expect. The list belongs to the fixture and is reachable by the components only
 * between SetUp and TearDown. Since hooks also run inside calls such as SetActive and
 * DestroyImmediate, several tests clear the list first to see one action alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/base/Log.h"
#include "platform/scene/Registry.h"

namespace cr::test {
namespace {

// Points at the running test's list and is null otherwise, in which case Note drops the line.
// Components reach the list this way because they are created by type, with no chance to hand it
// to them.
std::vector<std::string>* g_events = nullptr;
void Note(const std::string& s) {
  if (g_events) g_events->push_back(s);
}

// Logs its hooks as "<tag>.<hook>", so the order between several components can be read from one
// list.
class Recorder : public Component {
 public:
  // Read at the moment a hook runs. To see Awake under its own tag, a test must set this before
  // the component wakes: inside a batch, on an inactive object, or in a subclass constructor.
  std::string tagName = "r";
  void Awake() override { Note(tagName + ".Awake"); }
  void OnEnable() override { Note(tagName + ".OnEnable"); }
  void Start() override { Note(tagName + ".Start"); }
  void Update() override { Note(tagName + ".Update"); }
  void LateUpdate() override { Note(tagName + ".LateUpdate"); }
  void FixedUpdate() override { Note(tagName + ".FixedUpdate"); }
  void OnDisable() override { Note(tagName + ".OnDisable"); }
  void OnDestroy() override { Note(tagName + ".OnDestroy"); }
};

// Stands for the game-state component: starts after everything else.
class LastStarter : public Component {
 public:
  void Start() override { Note("last.Start"); }
};

// Spawns a child object with a recorder in its own Start.
class Spawner : public Component {
 public:
  void Start() override {
    // Noted before the object is made, so this line precedes whatever the new object logs while it
    // is being created.
    Note("spawner.Start");
    GameObject* go = scene()->CreateObject("spawned");
    go->AddComponent<Recorder>()->tagName = "spawned";
  }
};

// Keeps its own list instead of the shared one, so that a test can tell which of several listeners
// was reached.
class PauseListener : public Component {
 public:
  std::vector<bool> seen;
  void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};

// Removes its own object while the frame is still going through the updates. Nothing in Update
// touches the component after the destroy call, and code added there must keep to that.
class SelfDestroyer : public Component {
 public:
  bool immediate = true;
  void Update() override {
    if (immediate) scene()->DestroyImmediate(gameObject());
    else scene()->Destroy(gameObject());
  }
};

class LifecycleTest : public SceneFixture {
 protected:
  void SetUp() override {
    g_events = &events;
    // The order is set on the type, so it holds for any LastStarter; a higher number starts later
    // than the recorders, which keep their default.
    TypeOf<LastStarter>().executionOrder = 1000;
  }
  // The list is a member of this class and is gone before the base fixture is torn down. With the
  // pointer cleared here, a hook that runs that late logs nothing instead of writing to a dead
  // vector.
  void TearDown() override { g_events = nullptr; }
  std::vector<std::string> events;
  // Gives the first occurrence, or events.size() when there is none. A missing event thus counts
  // as later than the rest: EXPECT_LT fails if its left side is missing, and presence is checked
  // by comparing with events.size().
  size_t IndexOf(const std::string& e) const {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] == e) return i;
    return events.size();
  }
};

// The manager is created first, so creation order alone would start it first; only its execution
// order of 1000 puts it behind a and b.
TEST_F(LifecycleTest, BatchWakesEverythingBeforeAnyStartAndOrderedStartsRunLast) {
  scene().BeginBatch();
  GameObject* manager = Create("manager");
  manager->AddComponent<LastStarter>();
  GameObject* a = Create("a");
  a->AddComponent<Recorder>()->tagName = "a";
  GameObject* b = Create("b", a->transform());
  b->AddComponent<Recorder>()->tagName = "b";
  EXPECT_TRUE(events.empty()) << "nothing wakes while the batch is open";
  scene().EndBatch();
  Tick();
  ASSERT_LT(IndexOf("b.Awake"), IndexOf("a.Start"));
  EXPECT_LT(IndexOf("a.Awake"), IndexOf("b.Awake"));
  EXPECT_LT(IndexOf("a.Start"), IndexOf("b.Start")) << "equal orders keep creation order";
  EXPECT_LT(IndexOf("a.Start"), IndexOf("last.Start"));
  EXPECT_LT(IndexOf("b.Start"), IndexOf("last.Start"));
  EXPECT_LT(IndexOf("last.Start"), IndexOf("a.Update"));
}

TEST_F(LifecycleTest, ObjectMadeInAStartStartsBeforeItsFirstUpdate) {
  Create("spawner")->AddComponent<Spawner>();
  Tick();
  EXPECT_LT(IndexOf("spawner.Start"), IndexOf("spawned.Awake"));
  EXPECT_LT(IndexOf("spawned.Start"), IndexOf("spawned.Update"));
  EXPECT_NE(IndexOf("spawned.Update"), events.size()) << "the spawned recorder updates in the same frame";
}

// A frame of 0.02 s is long enough to hold a fixed step; without one there would be no FixedUpdate
// to place in the order.
TEST_F(LifecycleTest, FrameRunsFixedThenUpdateThenLate) {
  Create("a")->AddComponent<Recorder>()->tagName = "a";
  Tick(1, 0.02f);
  EXPECT_LT(IndexOf("a.Start"), IndexOf("a.FixedUpdate"));
  EXPECT_LT(IndexOf("a.FixedUpdate"), IndexOf("a.Update"));
  EXPECT_LT(IndexOf("a.Update"), IndexOf("a.LateUpdate"));
}

// Adding to an inactive object runs no hook, and neither does a frame. Awake and OnEnable then
// come inside SetActive(true) itself, as the list is compared before the next Tick.
TEST_F(LifecycleTest, InactiveObjectWakesWhenActivatedAndDisabledComponentSkipsUpdates) {
  GameObject* go = Create("a");
  go->SetActive(false);
  auto* r = go->AddComponent<Recorder>();
  r->tagName = "a";
  Tick();
  EXPECT_TRUE(events.empty());
  go->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  Tick();
  EXPECT_NE(IndexOf("a.Update"), events.size());
  events.clear();
  r->SetEnabled(false);
  Tick();
  // Exactly one line: OnDisable runs on the switch, and the following frame adds no update of any
  // kind.
  EXPECT_EQ(events, (std::vector<std::string>{"a.OnDisable"}));
}

// Switching off the parent leaves the child's own flag set but makes it inactive in the hierarchy,
// and its OnDisable comes within the call, before any frame.
TEST_F(LifecycleTest, DeactivatingAParentDisablesChildren) {
  GameObject* parent = Create("p");
  GameObject* child = Create("c", parent->transform());
  child->AddComponent<Recorder>()->tagName = "c";
  Tick();
  events.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(events, (std::vector<std::string>{"c.OnDisable"}));
  Tick();
  EXPECT_EQ(IndexOf("c.Update"), events.size());
}

// Handles and lookups differ while a destroy is pending: the Ref still holds the object, but
// FindFirstActive skips it at once. After the frame the handles to both the object and its
// component are empty.
TEST_F(LifecycleTest, DeferredDestroyKeepsObjectUntilEndOfFrame) {
  GameObject* go = Create("a");
  auto* r = go->AddComponent<Recorder>();
  Ref<GameObject> ref(go);
  Ref<Recorder> rref(r);
  scene().Destroy(go);
  EXPECT_TRUE(ref) << "a deferred destroy waits for the end of the frame";
  EXPECT_EQ(scene().FindFirstActive<Recorder>(), nullptr) << "but lookups no longer find it";
  Tick();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(rref);
  EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledTime) {
  Ref<GameObject> ref(Create("beam"));
  scene().Destroy(ref.get(), 1.0f);
  // At half speed 1.9 s of real time is 0.95 s scaled, short of the 1 s delay; another 0.15 s
  // makes 2.05 s real and 1.025 s scaled, just past it.
  Time::timeScale = 0.5f;
  RunSeconds(1.9f);
  EXPECT_TRUE(ref) << "1 s of scaled time is 2 s of real time at half speed";
  RunSeconds(0.15f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ImmediateDestroyRunsHooksOnTheWholeTreeAndEmptiesHandles) {
  GameObject* parent = Create("p");
  parent->AddComponent<Recorder>()->tagName = "p";
  GameObject* child = Create("c", parent->transform());
  child->AddComponent<Recorder>()->tagName = "c";
  Ref<GameObject> childRef(child);
  Tick();
  events.clear();
  scene().DestroyImmediate(parent);
  EXPECT_FALSE(childRef);
  // The tree is switched off first, then destroyed.
  EXPECT_EQ(events, (std::vector<std::string>{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
  // A further frame shows that the destroyed child is no longer called; its last lines stay the
  // ones compared above.
  Tick();
  EXPECT_TRUE(std::find(events.begin(), events.end(), "c.Update") == events.end());
}

// Overrides nothing itself: every hook it has comes from Recorder.
class InheritingRecorder final : public Recorder {};

// The object starts inactive so that the tag is in place before Awake. Switching the component off
// and on adds one OnDisable and one OnEnable, but no second Awake or Start.
TEST_F(LifecycleTest, HooksInheritedFromABaseClassRunAsTheirOwn) {
  GameObject* go = Create("a");
  go->SetActive(false);
  auto* r = go->AddComponent<InheritingRecorder>();
  r->tagName = "i";
  go->SetActive(true);
  Tick(1, 0.02f);
  r->SetEnabled(false);
  r->SetEnabled(true);
  scene().DestroyImmediate(go);
  EXPECT_EQ(events, (std::vector<std::string>{"i.Awake", "i.OnEnable", "i.Start", "i.FixedUpdate", "i.Update",
                                              "i.LateUpdate", "i.OnDisable", "i.OnEnable", "i.OnDisable",
                                              "i.OnDestroy"}));
}

// Each overrides one hook of the start stage or the frame and nothing else.
class OnlyStart : public Component {
 public:
  void Start() override { Note("Start"); }
};
class OnlyUpdate : public Component {
 public:
  void Update() override { Note("Update"); }
};
class OnlyLate : public Component {
 public:
  void LateUpdate() override { Note("LateUpdate"); }
};
class OnlyFixed : public Component {
 public:
  void FixedUpdate() override { Note("FixedUpdate"); }
};

TEST_F(LifecycleTest, AComponentWithOneHookGetsItWithoutTheOthers) {
  struct Case {
    const char* hook;
    Component* (*add)(GameObject&);
    // The expected lines after two frames: Start comes once, while the per-frame hooks come twice,
    // with one fixed step in each 0.02 s frame.
    std::vector<std::string> twoFrames;
  };
  const Case cases[] = {
      {"Start", [](GameObject& go) -> Component* { return go.AddComponent<OnlyStart>(); }, {"Start"}},
      {"Update", [](GameObject& go) -> Component* { return go.AddComponent<OnlyUpdate>(); }, {"Update", "Update"}},
      {"LateUpdate", [](GameObject& go) -> Component* { return go.AddComponent<OnlyLate>(); },
       {"LateUpdate", "LateUpdate"}},
      {"FixedUpdate", [](GameObject& go) -> Component* { return go.AddComponent<OnlyFixed>(); },
       {"FixedUpdate", "FixedUpdate"}},
  };
  for (const Case& c : cases) {
    events.clear();
    GameObject* go = Create(c.hook);
    Component* added = c.add(*go);
    Tick(2, 0.02f);
    EXPECT_EQ(events, c.twoFrames) << c.hook;
    // A component counts as started after its first frames even if it has no Start of its own.
    EXPECT_TRUE(added->isStarted()) << c.hook;
    // Removed before the next case, or its hooks would show up in that case's list.
    scene().DestroyImmediate(go);
  }
}

// Each overrides one lifecycle hook and nothing else, noted as "x.<hook>".
class OnlyAwake : public Component {
 public:
  void Awake() override { Note("x.Awake"); }
};
class OnlyOnEnable : public Component {
 public:
  void OnEnable() override { Note("x.OnEnable"); }
};
class OnlyOnDisable : public Component {
 public:
  void OnDisable() override { Note("x.OnDisable"); }
};
class OnlyOnDestroy : public Component {
 public:
  void OnDestroy() override { Note("x.OnDestroy"); }
};
// Neighbours with every hook, named before their Awake runs.
class NeighbourA final : public Recorder {
 public:
  NeighbourA() { tagName = "a"; }
};
class NeighbourB final : public Recorder {
 public:
  NeighbourB() { tagName = "b"; }
};

// A component with one lifecycle hook gets that one, at the place among its neighbours' hooks that
// a component with all of them would, however it comes alive: added to an active object, on an
// object switched on later, or made in a batch as a level is; and as it goes with its object or alone.
TEST_F(LifecycleTest, AComponentWithOneLifecycleHookGetsItInItsPlace) {
  struct Kind {
    const char* hook;
    Component* (*add)(GameObject&);
  };
  const Kind kinds[] = {
      {"Awake", [](GameObject& go) -> Component* { return go.AddComponent<OnlyAwake>(); }},
      {"OnEnable", [](GameObject& go) -> Component* { return go.AddComponent<OnlyOnEnable>(); }},
      {"OnDisable", [](GameObject& go) -> Component* { return go.AddComponent<OnlyOnDisable>(); }},
      {"OnDestroy", [](GameObject& go) -> Component* { return go.AddComponent<OnlyOnDestroy>(); }},
  };
  enum class Way { Added, ActivatedLater, Batch };
  // What a component with every hook would get between its neighbours a and b, as its object goes
  // or as it goes on its own first.
  const std::vector<std::string> life = {"a.Awake", "a.OnEnable", "x.Awake", "x.OnEnable",  "b.Awake",
                                         "b.OnEnable", "a.Start", "b.Start", "x.OnDisable", "x.OnEnable"};
  // The object is switched off as a whole before anything is destroyed, so the three OnDisable
  // lines come first, in the order the components were added.
  const std::vector<std::string> withObject = {"a.OnDisable", "x.OnDisable", "b.OnDisable",
                                               "a.OnDestroy", "x.OnDestroy", "b.OnDestroy"};
  // Destroyed alone, x gets both of its closing hooks before either neighbour hears anything.
  const std::vector<std::string> alone = {"x.OnDisable", "x.OnDestroy", "a.OnDisable",
                                          "b.OnDisable", "a.OnDestroy", "b.OnDestroy"};
  for (const Kind& k : kinds)
    for (Way way : {Way::Added, Way::ActivatedLater, Way::Batch})
      for (bool onItsOwn : {false, true}) {
        SCOPED_TRACE(std::string(k.hook) + ", way " + std::to_string(static_cast<int>(way)) +
                     (onItsOwn ? ", destroyed on its own" : ""));
        events.clear();
        if (way == Way::Batch) scene().BeginBatch();
        GameObject* go = Create("o");
        // Has to come before the components are added, otherwise they would wake on being added
        // and this would be the same as Way::Added.
        if (way == Way::ActivatedLater) go->SetActive(false);
        go->AddComponent<NeighbourA>();
        Component* x = k.add(*go);
        go->AddComponent<NeighbourB>();
        if (way == Way::Batch) scene().EndBatch();
        if (way == Way::ActivatedLater) go->SetActive(true);
        Tick(1, 0.02f);
        // Gives the x.OnDisable and x.OnEnable at the end of life, so a kind with either hook is
        // called a second time without waking again.
        x->SetEnabled(false);
        x->SetEnabled(true);
        if (onItsOwn) scene().DestroyComponent(x);
        scene().DestroyImmediate(go);
        std::vector<std::string> all = life;
        for (const std::string& e : onItsOwn ? alone : withObject) all.push_back(e);
        // Keeps the neighbours' lines and, of the "x." lines, just the one this kind overrides.
        // For OnEnable that leaves x.OnEnable twice: between a.OnEnable and b.Awake, and after
        // b.Start.
        std::vector<std::string> expected;
        for (const std::string& e : all)
          if (e.rfind("x.", 0) != 0 || e == std::string("x.") + k.hook) expected.push_back(e);
        // The frame also makes the neighbours log FixedUpdate, Update and LateUpdate. All three
        // contain "Update" and no lifecycle hook does, so one search drops them.
        std::erase_if(events, [](const std::string& e) { return e.find("Update") != std::string::npos; });
        EXPECT_EQ(events, expected);
      }
}

// One frame is enough for both ways: the immediate destroy happens inside Update, the deferred one
// at the end of that same frame.
TEST_F(LifecycleTest, ObjectsDestroyingThemselvesInUpdateAreSafe) {
  for (bool immediate : {true, false}) {
    GameObject* go = Create("self");
    go->AddComponent<SelfDestroyer>()->immediate = immediate;
    Ref<GameObject> ref(go);
    Tick();
    EXPECT_FALSE(ref) << "immediate=" << immediate;
  }
}

// The thrower is created before the recorder, and it is called again in the second frame: two
// frames give two log entries, while the recorder still gets both of its updates.
TEST_F(LifecycleTest, ExceptionInAStepIsLoggedAndTheFrameGoesOn) {
  LogCapture log;
  Create("bad")->AddComponent<Thrower>();
  Create("good")->AddComponent<Recorder>()->tagName = "good";
  Tick(2);
  EXPECT_EQ(log.Count("boom"), 2u);
  EXPECT_TRUE(log.Contains("Thrower.Update on \"bad\": boom", LogLevel::Error));
  EXPECT_EQ(std::count(events.begin(), events.end(), "good.Update"), 2);
}

TEST_F(LifecycleTest, FindFirstActiveSkipsInactiveAndFindsReplacement) {
  GameObject* a = Create("a");
  a->AddComponent<Recorder>();
  GameObject* b = Create("b");
  auto* rb = b->AddComponent<Recorder>();
  a->SetActive(false);
  EXPECT_EQ(scene().FindFirstActive<Recorder>(), rb);
  scene().DestroyImmediate(b);
  // The first recorder still exists but its object is inactive, so it is not returned.
  EXPECT_EQ(scene().FindFirstActive<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, AppPauseReachesActiveEnabledComponentsOnly) {
  auto* active = Create("a")->AddComponent<PauseListener>();
  auto* disabled = Create("d")->AddComponent<PauseListener>();
  disabled->SetEnabled(false);
  GameObject* hidden = Create("h");
  auto* inactive = hidden->AddComponent<PauseListener>();
  hidden->SetActive(false);
  Tick();
  scene().SendApplicationPause(true);
  scene().SendApplicationPause(false);
  EXPECT_EQ(active->seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(disabled->seen.empty());
  EXPECT_TRUE(inactive->seen.empty());
}

// Both directions begin with the object itself: leaf finds its own recorder, while mid has none
// and finds root's above or leaf's below. An inactive leaf is passed over unless true is given,
// hence 1 and then 2 from root.
TEST_F(LifecycleTest, LookupsInChildrenAndParents) {
  GameObject* root = Create("root");
  GameObject* mid = Create("mid", root->transform());
  GameObject* leaf = Create("leaf", mid->transform());
  auto* rootRec = root->AddComponent<Recorder>();
  auto* leafRec = leaf->AddComponent<Recorder>();
  EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), leafRec);
  EXPECT_EQ(mid->GetComponentInParent<Recorder>(), rootRec);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), leafRec);
  leaf->SetActive(false);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(true), leafRec);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
}

// A small class tree for lookups by a base class.
class Part : public Component {};
class Wheel : public Part {};
class Spoke final : public Wheel {};

// Reads the name from each component's own type, not from T, so a Spoke found as a Part is still
// listed as "Spoke".
template <class T>
std::vector<std::string> NamesOf(GameObject* go) {
  std::vector<T*> found;
  go->GetComponents<T>(found);
  std::vector<std::string> names;
  for (T* t : found) names.push_back(t->type().name);
  return names;
}

// Lookups by a base class keep their answer per component type after the first one: each type
// must still be told apart, whichever was asked about first and on whichever object.
TEST_F(LifecycleTest, LookupsByABaseClassTellEveryTypeApart) {
  // Has no Part at all and is asked both first and last, so a "no" learned for Recorder must
  // survive the answers given for the other objects.
  GameObject* plain = Create("plain");
  plain->AddComponent<Recorder>();
  GameObject* mixed = Create("mixed");
  mixed->AddComponent<Spoke>();
  mixed->AddComponent<Recorder>();
  mixed->AddComponent<Wheel>();
  mixed->AddComponent<Part>();
  // The same two types as in mixed but the other way round: results follow the order of adding,
  // not the depth in the class tree.
  GameObject* wheelFirst = Create("wheelFirst");
  wheelFirst->AddComponent<Wheel>();
  wheelFirst->AddComponent<Spoke>();
  struct Ask {
    GameObject* go;
    std::vector<std::string> parts, wheels;
  };
  const std::vector<Ask> asks = {
      {plain, {}, {}},
      {mixed, {"Spoke", "Wheel", "Part"}, {"Spoke", "Wheel"}},
      {wheelFirst, {"Wheel", "Spoke"}, {"Wheel", "Spoke"}},
      {plain, {}, {}},
  };
  // Twice over: the first pass fills what is known, the second reads it back.
  for (int pass = 0; pass < 2; ++pass)
    for (const Ask& a : asks) {
      SCOPED_TRACE(a.go->name() + " pass " + std::to_string(pass));
      EXPECT_EQ(NamesOf<Part>(a.go), a.parts);
      EXPECT_EQ(NamesOf<Wheel>(a.go), a.wheels);
      EXPECT_EQ(a.go->GetComponent<Part>() != nullptr, !a.parts.empty());
    }
  // The Wheel was added first, yet it is not a Spoke and must be passed over.
  EXPECT_EQ(wheelFirst->GetComponent<Spoke>()->type().name, "Spoke");
}

}  // namespace
}  // namespace cr::test
