/*
 * Checks the animation state machine by parsing small JSON controllers, stepping frames and
 * reading back the current state, parameters and normalized time. The fixture attaches an Animator
 * to a game object and gives it a controller; the tests then drive it through its setters, Play
 * and Tick. State behaviours and animation events append to one shared list of strings, so order,
 * arguments and times are compared as text. Two further tests use no scene and check the parser's
 * error texts and loading by name.
 */
#include <gtest/gtest.h>

#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/kinds/Animator.h"
#include "platform/data/Assets.h"
#include "platform/base/Log.h"
#include "platform/scene/Registry.h"
#include "platform/data/SceneDataError.h"

namespace cr::test {
namespace {

// Both probes below append here, so one comparison covers their order. The list outlives a single
// test, which is why the fixture's constructor empties it.
std::vector<std::string> g_calls;

// Receives animation events; records each call with its arguments and the frame time.
class AnimEventProbe : public Component {
 public:
  void Ping() { g_calls.push_back(fmt::format("Ping@{:.3f}", Time::time)); }
  void Hit(Vec3 dir, float force) {
    g_calls.push_back(fmt::format("Hit({},{},{};{})@{:.3f}", dir.x, dir.y, dir.z, force, Time::time));
  }
  void Scale(float f) { g_calls.push_back(fmt::format("Scale({})", f)); }
  void Tock() { g_calls.push_back("Tock"); }
};

// Animation events give their method as a string, so a controller can reach a method only under a
// name registered here.
CR_COMPONENT(AnimEventProbe) {
  r.Method("Ping", &AnimEventProbe::Ping);
  r.Method("Hit", &AnimEventProbe::Hit);
  r.Method("Scale", &AnimEventProbe::Scale);
  r.Method("Tock", &AnimEventProbe::Tock);
}

// Notes every state callback with the state the animator is in at that moment.
class ProbeBehaviour : public StateBehaviour {
 public:
  // The name is read inside the callback, so the text shows when the switch happens: exit must
  // still report the old state and enter already the new one.
  void OnStateEnter(Animator& a) override { g_calls.push_back("enter:" + a.currentStateName()); }
  void OnStateExit(Animator& a) override { g_calls.push_back("exit:" + a.currentStateName()); }
  void OnStateUpdate(Animator& a) override { g_calls.push_back("update:" + a.currentStateName()); }
};
CR_STATE_BEHAVIOUR(ProbeBehaviour);

// Two transitions leave Idle on climbDirection: equal to -1 goes left, greater than 0 goes right,
// so 0 and -2 match neither. "any" lets jump interrupt the current state. Jump has no exit time,
// so it does not end by itself, while Land leaves by time alone after one pass of 0.25 s.
constexpr const char* kPlayerLike = R"({
  "defaultState": "Idle",
  "parameters": [
    {"name": "jump", "type": "trigger"},
    {"name": "land", "type": "trigger"},
    {"name": "climbDirection", "type": "int"},
    {"name": "grounded", "type": "bool", "default": true}
  ],
  "states": [
    {"name": "Idle", "length": 1, "loop": true},
    {"name": "Jump", "length": 0.5},
    {"name": "ClimbLeft", "length": 1, "loop": true},
    {"name": "ClimbRight", "length": 1, "loop": true},
    {"name": "Land", "length": 0.25}
  ],
  "transitions": [
    {"from": "Jump", "to": "Land", "conditions": [{"parameter": "land", "mode": "trigger"}]},
    {"from": "any", "to": "Jump", "conditions": [{"parameter": "jump", "mode": "trigger"}]},
    {"from": "Idle", "to": "ClimbLeft", "conditions": [{"parameter": "climbDirection", "mode": "equals", "value": -1}]},
    {"from": "Idle", "to": "ClimbRight", "conditions": [{"parameter": "climbDirection", "mode": "greater", "value": 0}]},
    {"from": "Land", "to": "Idle", "exitTime": 1}
  ]
})";

class AnimatorTest : public SceneFixture {
 protected:
  AnimatorTest() { g_calls.clear(); }

  static std::shared_ptr<AnimatorController> Controller(const char* text) {
    return AnimatorController::FromJson(Json::parse(text), "test", "test.json");
  }
  // Without a game object a new one is created; a test that needs a probe component or a known
  // object name passes its own. The controller is set before a frame runs, so the first Tick
  // starts in the default state.
  Animator* Make(const char* text, GameObject* go = nullptr) {
    if (!go) go = Create("animated");
    auto* a = go->AddComponent<Animator>();
    a->controller = Controller(text);
    return a;
  }
};

TEST_F(AnimatorTest, TriggerFiresItsTransitionAndIsConsumed) {
  Animator* a = Make(kPlayerLike);
  Tick();
  EXPECT_EQ(a->currentStateName(), "Idle");
  a->SetTrigger("jump");
  EXPECT_TRUE(a->GetTrigger("jump"));
  Tick();
  EXPECT_EQ(a->currentStateName(), "Jump");
  EXPECT_FALSE(a->GetTrigger("jump"));
  // Consumed: the "any" transition does not fire again, and Jump stays until its own trigger.
  Tick(10);
  EXPECT_EQ(a->currentStateName(), "Jump");
}

TEST_F(AnimatorTest, TriggerWaitsUntilATransitionUsesIt) {
  Animator* a = Make(kPlayerLike);
  a->SetTrigger("land");  // nothing leaves Idle on "land"
  Tick(5);
  EXPECT_EQ(a->currentStateName(), "Idle");
  EXPECT_TRUE(a->GetTrigger("land"));
  a->SetTrigger("jump");
  // Both triggers are set now, yet one frame takes one transition: Idle to Jump uses up "jump" and
  // leaves "land" for the next frame.
  Tick();
  EXPECT_EQ(a->currentStateName(), "Jump");
  Tick();  // the old "land" is still set and now takes Jump to Land
  EXPECT_EQ(a->currentStateName(), "Land");
  EXPECT_FALSE(a->GetTrigger("land"));
}

TEST_F(AnimatorTest, ResetTriggerCancelsIt) {
  Animator* a = Make(kPlayerLike);
  a->SetTrigger("jump");
  a->ResetTrigger("jump");
  Tick(3);
  EXPECT_EQ(a->currentStateName(), "Idle");
  EXPECT_FALSE(a->GetTrigger("jump"));
}

TEST_F(AnimatorTest, IntegerConditions) {
  struct Case {
    int climbDirection;
    const char* state;
  } cases[] = {{-1, "ClimbLeft"}, {0, "Idle"}, {1, "ClimbRight"}, {3, "ClimbRight"}, {-2, "Idle"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.climbDirection);
    // A new object per case keeps the climbDirection of an earlier case from leaking in; the
    // earlier animators stay in the scene and just keep ticking.
    Animator* a = Make(kPlayerLike);
    a->SetInteger("climbDirection", c.climbDirection);
    EXPECT_EQ(a->GetInteger("climbDirection"), c.climbDirection);
    // One frame is enough for a fresh animator to start in Idle and leave it again.
    Tick();
    EXPECT_EQ(a->currentStateName(), c.state);
  }
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndRestartsTheState) {
  Animator* a = Make(kPlayerLike);
  a->Play("Jump");
  EXPECT_EQ(a->currentStateName(), "Jump");  // no frame needed
  // 15 frames of 0.02 s are 0.3 s, which is 0.6 of Jump's 0.5 s. The tolerance covers the rounding
  // of the added steps.
  Tick(15, 0.02f);
  EXPECT_NEAR(a->normalizedTime(), 0.6f, 1e-4f);
  a->Play("Jump");
  EXPECT_EQ(a->normalizedTime(), 0.0f);
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheWholePassScaledBySpeeds) {
  Animator* a = Make(kPlayerLike);
  a->Play("Land");  // 0.25 s long, leaves at exit time 1
  // 12 frames reach 0.24 s, or 0.96 of the pass; the 13th reaches 0.26 s and crosses exit time 1.
  Tick(12, 0.02f);
  EXPECT_EQ(a->currentStateName(), "Land");
  Tick(1, 0.02f);
  EXPECT_EQ(a->currentStateName(), "Idle");

  // Twice the animator speed and half the time scale cancel out.
  a->speed = 2.0f;
  // Each frame now advances the state by 0.02 * 0.5 * 2 = 0.02 s, so the same 12 and 13 frames
  // must give the same result.
  Time::timeScale = 0.5f;
  a->Play("Land");
  Tick(12, 0.02f);
  EXPECT_EQ(a->currentStateName(), "Land");
  Tick(1, 0.02f);
  EXPECT_EQ(a->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, BehavioursSeeExitBeforeEnter) {
  // No "defaultState" is given, so the first listed state, A, is the default.
  Animator* a = Make(R"({
    "parameters": [{"name": "go", "type": "trigger"}],
    "states": [
      {"name": "A", "behaviours": ["ProbeBehaviour"], "loop": true},
      {"name": "B", "behaviours": ["ProbeBehaviour"], "loop": true},
      {"name": "C", "loop": true}
    ],
    "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "go", "mode": "trigger"}]}]
  })");
  Tick();  // the default state is entered when the animator first runs
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enter:A", "update:A"}));
  g_calls.clear();
  a->SetTrigger("go");
  Tick();
  // The current state is updated before its transitions are tested, and B gets no update in the
  // frame that enters it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"update:A", "exit:A", "enter:B"}));
  g_calls.clear();
  a->Play("C");
  a->Play("C");  // a state without behaviours: nothing more
  Tick();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"exit:B"}));
}

TEST_F(AnimatorTest, AnimationEventsCallMethodsWithTheirArgumentsOnTime) {
  GameObject* go = Create("robot");
  go->AddComponent<AnimEventProbe>();
  // Hit at 0.5 is listed before Ping at 0, yet the events must fire in order of time.
  Animator* a = Make(R"({
    "defaultState": "Idle",
    "states": [
      {"name": "Idle", "loop": true},
      {"name": "Attack", "length": 1.0, "events": [
        {"time": 0.5, "method": "Hit", "vector": [1, 2, 3], "float": 4},
        {"time": 0.0, "method": "Ping"},
        {"time": 0.75, "method": "Scale", "float": 2.5},
        {"time": 0.8, "method": "Tock", "float": 9}
      ]}
    ]
  })",
                     go);
  // Steps of 0.125 add up without rounding, so the exact times in the expected texts hold.
  // Spending them in Idle sets the global time apart from Attack's own time.
  Tick(8, 0.125f);  // Time::time reaches 1.0
  a->Play("Attack");
  // An event at time 0 fires in the first frame after Play, not inside Play itself. Three frames
  // reach 0.375, short of Hit; the fourth lands exactly on 0.5, and that already counts as due.
  Tick(3, 0.125f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Ping@1.125"}));
  Tick(1, 0.125f);
  EXPECT_EQ(g_calls.back(), "Hit(1,2,3;4)@1.500");
  // Scale falls due on the sixth frame and Tock on the seventh, at 0.875. The frames run on to
  // 1.75, where a wrap at 1.0 would have repeated Ping and Hit.
  Tick(10, 0.125f);  // a non-looping state fires its events once
  // Tock takes no arguments: the event's float is dropped.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Ping@1.125", "Hit(1,2,3;4)@1.500", "Scale(2.5)", "Tock"}));
}

TEST_F(AnimatorTest, LoopingStateFiresItsEventsEveryPass) {
  GameObject* go = Create("walker");
  go->AddComponent<AnimEventProbe>();
  Make(R"({"states": [{"name": "Walk", "length": 0.5, "loop": true,
                       "events": [{"time": 0.25, "method": "Tock"}]}]})",
       go);
  RunSeconds(1.2f, 0.05f);  // passes at 0.25, 0.75; the next is at 1.25
  EXPECT_EQ(g_calls.size(), 2u);
  // Two more frames reach 1.3 s, just past the third event. Both checks stop between events, so
  // rounding in the sums cannot change the count.
  Tick(2, 0.05f);
  EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(AnimatorTest, UnknownNamesWarnOnceAndChangeNothing) {
  GameObject* go = Create("robot");
  Animator* a = Make(R"({
    "parameters": [{"name": "Laser", "type": "trigger"}],
    "states": [{"name": "Idle", "loop": true},
               {"name": "Fire", "length": 0.2, "events": [{"time": 0.1, "method": "NobodyHasThis"}]}]
  })",
                     go);
  LogCapture log;
  // Three rounds turn a warning per call into a count above 1. SetTrigger and ResetTrigger misuse
  // the same name, so together they may warn once.
  for (int i = 0; i < 3; ++i) {
    a->SetTrigger("Lazer");
    a->ResetTrigger("Lazer");
    a->SetInteger("Laser", 2);  // a trigger, not an int
    EXPECT_EQ(a->GetInteger("level"), 0);
    a->Play("Dance");
  }
  // No frame has run yet, so this is the default state, and the failed Play("Dance") has left it
  // alone.
  EXPECT_EQ(a->currentStateName(), "Idle");
  EXPECT_EQ(log.Count("\"Lazer\""), 1u);
  EXPECT_EQ(log.Count("\"Laser\" is a trigger, not an int"), 1u);
  EXPECT_EQ(log.Count("\"level\""), 1u);
  EXPECT_EQ(log.Count("\"Dance\""), 1u);
  EXPECT_TRUE(log.Contains("robot", LogLevel::Warning));
  a->Play("Fire");
  Tick(30);
  // Playing the state again makes its event fall due a second time; the method that nobody has
  // must still be reported once.
  a->Play("Fire");
  Tick(30);
  EXPECT_EQ(log.Count("NobodyHasThis"), 1u);

  // Without a controller every call is a warned no-op.
  Animator* bare = Create("bare")->AddComponent<Animator>();
  bare->SetTrigger("x");
  bare->Play("y");
  Tick();
  EXPECT_EQ(log.Count("has no controller"), 1u);
  EXPECT_EQ(bare->currentStateName(), "");
}

TEST_F(AnimatorTest, ChangingTheControllerStartsOverInItsDefaultState) {
  Animator* a = Make(kPlayerLike);
  a->Play("Jump");
  a->SetInteger("climbDirection", 1);
  // The new controller declares the same parameter name, so a value of 1 carried over would show.
  // Its default is the second state, so starting in the first would show too.
  a->controller = Controller(R"({"defaultState": "B", "parameters": [{"name": "climbDirection", "type": "int"}],
                                 "states": [{"name": "A"}, {"name": "B"}]})");
  Tick();
  EXPECT_EQ(a->currentStateName(), "B");
  EXPECT_EQ(a->GetInteger("climbDirection"), 0);
}

TEST(AnimatorControllerTest, BadControllersNameTheEntry) {
  // Each message is a fragment to be found in the error text. Misspelled keys such as "lenght" are
  // part of their cases: the parser must refuse an unknown key instead of ignoring it.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"([])", "top level: expected an object"},
      {R"({"states": []})", "at least one state"},
      {R"({"states": [{"name": "A", "lenght": 3}]})", "states[0]: unknown key \"lenght\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "exitTime": 1, "condtions": []}]})",
       "transitions[0]: unknown key \"condtions\""},
      {R"({"states": [{"name": "A"}], "layers": []})", "top level: unknown key \"layers\""},
      {R"({"states": [{"length": 1}]})", "states[0]: missing \"name\""},
      {R"({"states": [{"name": "A", "length": -1}]})", "states[0] (\"A\").length: must not be negative"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "listed twice"},
      {R"({"states": [{"name": "A", "length": 1, "events": [{"time": 2, "method": "M"}]}]})",
       "events[0].time: must lie within"},
      {R"({"states": [{"name": "A", "events": [{"time": 0, "method": "M", "vector": [1, 2]}]}]})",
       "events[0].vector: expected [x, y, z]"},
      {R"({"states": [{"name": "A", "behaviours": ["NoSuchBehaviour"]}]})", "no state behaviour named \"NoSuchBehaviour\""},
      {R"({"defaultState": "Z", "states": [{"name": "A"}]})", "defaultState: no state named \"Z\""},
      {R"({"parameters": [{"name": "p", "type": "string"}], "states": [{"name": "A"}]})", "unknown parameter type"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
       "transitions[0].to: no state named \"B\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "any", "to": "A",
          "conditions": [{"parameter": "q", "mode": "trigger"}]}]})",
       "conditions[0].parameter: no parameter named \"q\""},
      {R"({"parameters": [{"name": "n", "type": "int"}], "states": [{"name": "A"}],
          "transitions": [{"from": "any", "to": "A", "conditions": [{"parameter": "n", "mode": "trigger"}]}]})",
       "cannot test the int parameter \"n\""},
      {R"({"parameters": [{"name": "n", "type": "int"}], "states": [{"name": "A"}],
          "transitions": [{"from": "any", "to": "A", "conditions": [{"parameter": "n", "mode": "equals"}]}]})",
       "missing \"value\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})", "needs conditions or an exit time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      // The last argument is a label for error messages, not a file to read. Getting past this
      // call means a faulty controller was accepted; an exception of another type is not caught
      // here and fails the test as well.
      AnimatorController::FromJson(Json::parse(c.json), "bad", "animators/bad.json");
      ADD_FAILURE() << "accepted";
    } catch (const SceneDataError& e) {
      EXPECT_NE(std::string(e.what()).find("animators/bad.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AnimatorControllerTest, ControllersLoadByNameOnceAndShipValid) {
  namespace fs = std::filesystem;
  // The asset root is shared by the whole process, so a copy is kept and put back at the end. A
  // failed EXPECT does not leave the test, so the restore is still reached.
  fs::path old = Assets::root();
  test::TempDir temp("cr_animator_test");
  const fs::path& dir = temp.path();
  fs::create_directories(dir / "animators");
  std::ofstream(dir / "animators" / "Tree.json") << R"({"states": [{"name": "Idle"}, {"name": "Destruct"}]})";
  Assets::SetRoot(dir);
  auto a = Assets::Resolve("controller", "Tree");
  auto b = Assets::Resolve("controller", "Tree");
  // Equal pointers, not just equal content: the second call must return the object already loaded.
  EXPECT_EQ(a, b);
  // FindState gives the position in the "states" list, so Destruct after Idle is 1.
  EXPECT_EQ(static_cast<AnimatorController*>(a.get())->FindState("Destruct"), 1);
  EXPECT_THROW(Assets::Resolve("controller", "Missing"), SceneDataError);
  EXPECT_THROW(Assets::Resolve("controller", 3), SceneDataError);

  // Every controller the game ships parses.
  Assets::SetRoot(fs::path(CR_SOURCE_DIR) / "assets");
  int shipped = 0;
  for (const auto& entry : fs::directory_iterator(Assets::root() / "animators")) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_NO_THROW(AnimatorController::Load(entry.path().stem().string()));
    ++shipped;
  }
  // With an empty folder the loop would check nothing and still pass.
  EXPECT_GT(shipped, 0);
  Assets::SetRoot(old);
}

}  // namespace
}  // namespace cr::test
