#include "PhysicsFixture.h"

namespace cr::test {
namespace {

using Events = std::vector<std::string>;

// A static trigger zone at the origin and a kinematic mover that the test slides through it.
class TriggerTest : public PhysicsFixture {
 protected:
  TriggerTest() {
    zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    zoneLog = Log(zone);
    mover = Box("Mover", {-5, 0, 0});
    moverBody = Body(mover, 1, true);
    moverLog = Log(mover);
  }
  void MoveTo(float x) {
    mover->transform()->SetPosition({x, 0, 0});
    TickStep();
  }
  GameObject* zone;
  GameObject* mover;
  Rigidbody* moverBody;
  ContactLog* zoneLog;
  ContactLog* moverLog;
};

TEST_F(TriggerTest, EnterOnceWhileInsideThenExit) {
  MoveTo(-3);
  EXPECT_EQ(zoneLog->events, Events{});
  MoveTo(-1);
  MoveTo(0);
  MoveTo(1);
  EXPECT_EQ(zoneLog->events, Events{"Enter:Mover"});
  EXPECT_EQ(moverLog->events, Events{"Enter:Zone"});
  MoveTo(3);
  EXPECT_EQ(zoneLog->events, (Events{"Enter:Mover", "Exit:Mover"}));
  EXPECT_EQ(moverLog->events, (Events{"Enter:Zone", "Exit:Zone"}));
}

// A box trigger meets a box: just apart, within the touch gap, overlapping a little, turned, deep
// inside, and wholly inside. Overlap tells enough however deep it goes.
TEST_F(TriggerTest, OverlapIsFoundAtAnyDepthAndNotPastTheTouchGap) {
  struct OverlapCase {
    const char* what;
    float x;
    float yawDeg;
    bool enters;
  };
  // The zone's face is at x = 1; the mover's half width is 0.5 (0.707 corner-first when turned).
  const OverlapCase cases[] = {{"0.1 apart", 1.6f, 0, false},
                              {"0.005 apart", 1.505f, 0, true},
                              {"0.3 in", 1.2f, 0, true},
                              {"turned, corner 0.4 in", 1.3f, 45, true},
                              {"turned, corner 0.1 out", 1.807f, 45, false},
                              {"centre on the face", 1.0f, 30, true},
                              {"wholly inside", 0.0f, 0, true}};
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.what);
    mover->transform()->SetPositionAndRotation({-5, 0, 0}, Quat::identity());
    TickStep();
    zoneLog->events.clear();
    mover->transform()->SetPositionAndRotation({c.x, 0, 0}, Quat::Euler(0, c.yawDeg, 0));
    TickStep();
    EXPECT_EQ(zoneLog->events, c.enters ? Events{"Enter:Mover"} : Events{});
  }
}

// The survivor hears the exit when the other side leaves the world while inside; coming back in
// is a new entry.
enum class Leave { DisableCollider, Deactivate, Destroy, DestroyImmediate };

TEST_F(TriggerTest, LeavingTheWorldInsideSendsTheExit) {
  struct LeaveCase {
    const char* what;
    Leave how;
  };
  const LeaveCase cases[] = {{"collider disabled", Leave::DisableCollider},
                             {"object deactivated", Leave::Deactivate},
                             {"destroyed at the end of the frame", Leave::Destroy},
                             {"destroyed at once", Leave::DestroyImmediate}};
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!mover) {
      mover = Box("Mover", {-5, 0, 0});
      moverBody = Body(mover, 1, true);
      moverLog = Log(mover);
    }
    zoneLog->events.clear();
    MoveTo(0);
    ASSERT_EQ(zoneLog->events, Events{"Enter:Mover"});
    moverLog->events.clear();
    switch (c.how) {
      case Leave::DisableCollider: mover->GetComponent<BoxCollider>()->SetEnabled(false); break;
      case Leave::Deactivate: mover->SetActive(false); break;
      case Leave::Destroy: scene().Destroy(mover); break;
      case Leave::DestroyImmediate: scene().DestroyImmediate(mover); break;
    }
    TickStep();
    EXPECT_EQ(zoneLog->events, (Events{"Enter:Mover", "Exit:Mover"}));
    for (int i = 0; i < 3; ++i) TickStep();
    EXPECT_EQ(zoneLog->events.size(), 2u);  // nothing more while it is gone
    if (c.how == Leave::DisableCollider || c.how == Leave::Deactivate) {
      EXPECT_EQ(moverLog->events, Events{});  // the side that left hears nothing
      if (c.how == Leave::DisableCollider) mover->GetComponent<BoxCollider>()->SetEnabled(true);
      else mover->SetActive(true);
      TickStep();
      EXPECT_EQ(zoneLog->events, (Events{"Enter:Mover", "Exit:Mover", "Enter:Mover"}));
      MoveTo(-5);
    } else {
      mover = nullptr;
    }
  }
}

// In the frame where an old level waits to be destroyed and the new one is already there, the two
// overlap: neither side may hear of the other, nor an exit for an entry it never heard.
TEST_F(TriggerTest, ObjectsWaitingToBeDestroyedStartNoContact) {
  struct DyingCase {
    const char* what;
    bool moverDies;
    bool solid;
  };
  const DyingCase cases[] = {{"the mover's level goes, trigger", true, false},
                             {"the zone's level goes, trigger", false, false},
                             {"the mover's level goes, solid contact", true, true},
                             {"the other level goes, solid contact", false, true}};
  for (const DyingCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* oldLevel = Create("OldLevel");
    GameObject* still = Box("Still", {20, 0, 0}, {2, 2, 2}, c.moverDies ? nullptr : oldLevel->transform());
    still->GetComponent<BoxCollider>()->SetIsTrigger(!c.solid);
    ContactLog* stillLog = Log(still);
    GameObject* falling = Box("Falling", {20, 0.8f, 0}, {1, 1, 1}, c.moverDies ? oldLevel->transform() : nullptr);
    Body(falling, 1, false);
    ContactLog* fallingLog = Log(falling);
    scene().Destroy(oldLevel);
    Steps(3);
    EXPECT_EQ(stillLog->events, Events{});
    EXPECT_EQ(fallingLog->events, Events{});
    // The old level is gone at the end of this frame: the side left hears no exit either.
    ContactLog* survivorLog = c.moverDies ? stillLog : fallingLog;
    TickStep();
    TickStep();
    EXPECT_EQ(survivorLog->events, Events{});
    scene().DestroyImmediate(c.moverDies ? still : falling);
  }
}

TEST_F(TriggerTest, DisablingTheTriggerItselfTellsWhatWasInside) {
  MoveTo(0);
  zone->GetComponent<BoxCollider>()->SetEnabled(false);
  TickStep();
  EXPECT_EQ(moverLog->events, (Events{"Enter:Zone", "Exit:Zone"}));
  EXPECT_EQ(zoneLog->events, Events{"Enter:Mover"});
  zone->GetComponent<BoxCollider>()->SetEnabled(true);
  TickStep();
  EXPECT_EQ(moverLog->events, (Events{"Enter:Zone", "Exit:Zone", "Enter:Zone"}));
}

// A handler that switches its own side off while other events of the step are still queued.
class Vanisher final : public Component {
 public:
  int calls = 0;
  void OnTriggerEnter(Collider*) override {
    ++calls;
    gameObject()->SetActive(false);
  }
};

// The zone hears of the mover first and switches itself off: the mover and the twin, whose turn had
// not come, hear neither an entry nor an exit.
TEST_F(TriggerTest, SideSwitchedOffByAnEarlierHandlerHearsNoMore) {
  GameObject* twin = Box("Twin", {-5, 0, 0});
  Body(twin, 1, true);
  ContactLog* twinLog = Log(twin);
  auto* vanisher = zone->AddComponent<Vanisher>();
  mover->transform()->SetPosition({0, 0, 0});
  twin->transform()->SetPosition({0.5f, 0, 0});
  TickStep();
  EXPECT_EQ(vanisher->calls, 1);
  EXPECT_EQ(zoneLog->events, Events{"Enter:Mover"});
  EXPECT_EQ(moverLog->events, Events{});
  EXPECT_EQ(twinLog->events, Events{});
  scene().DestroyComponent(vanisher);
  zone->SetActive(true);
  TickStep();
  EXPECT_EQ(moverLog->events, Events{"Enter:Zone"});
  EXPECT_EQ(twinLog->events, Events{"Enter:Zone"});
}

TEST_F(TriggerTest, StaticAgainstStaticNeverTriggers) {
  Box("Rock", {0.5f, 0, 0});
  for (int i = 0; i < 3; ++i) TickStep();
  EXPECT_EQ(zoneLog->events, Events{});
}

// A trigger on a kinematic body meets a dynamic one falling through it (hit objects and the player).
TEST_F(TriggerTest, KinematicTriggerMeetsAFallingBody) {
  GameObject* ball = Ball("Ball", {10, 3, 0}, 0.25f);
  Body(ball);
  GameObject* car = Box("Car", {10, 0, 0}, {2, 1, 2});
  car->GetComponent<BoxCollider>()->SetIsTrigger(true);
  Body(car, 1000, true);
  ContactLog* carLog = Log(car);
  RunSeconds(1.5f);
  EXPECT_EQ(carLog->events, (Events{"Enter:Ball", "Exit:Ball"}));
}

TEST_F(TriggerTest, PartsReportToTheirBody) {
  GameObject* robot = Create("Robot");
  robot->transform()->SetPosition({0, 10, 0});
  Body(robot, 5, true);
  ContactLog* robotLog = Log(robot);
  GameObject* arm = Box("Arm", {0, 10, 0}, {1, 1, 1}, robot->transform());
  ContactLog* armLog = Log(arm);
  robot->transform()->SetPosition({0, 0, 0});
  TickStep();
  EXPECT_EQ(robotLog->events, Events{"Enter:Zone"});
  EXPECT_EQ(armLog->events, Events{"Enter:Zone"});
  EXPECT_EQ(zoneLog->events, Events{"Enter:Arm"});
}

// A hit person moves to a layer that the zone's layer does not meet: it leaves, and comes back when
// its layer does again.
void Step(Scene& scene, Engine& engine) {
  do engine.Tick(1.0f / 60);
  while (engine.fixedStepsLastFrame() == 0);
  (void)scene;
}

TEST(TriggerLayers, LayerChangeAtRunTimeFollowsTheMatrix) {
  Project p;
  p.layers[7] = "Pullable";
  p.layers[8] = "Breakable";
  p.SetLayersCollide(7, 0, false);
  Scene scene(p);
  Engine engine(scene);
  GameObject* zone = scene.CreateObject("Zone");
  zone->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* mover = scene.CreateObject("Mover");
  mover->AddComponent<BoxCollider>();
  mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Step(scene, engine);
  ASSERT_EQ(zoneLog->events, Events{"Enter:Mover"});
  mover->SetLayer(7);
  Step(scene, engine);
  EXPECT_EQ(zoneLog->events, (Events{"Enter:Mover", "Exit:Mover"}));
  mover->SetLayer(8);
  Step(scene, engine);
  EXPECT_EQ(zoneLog->events, (Events{"Enter:Mover", "Exit:Mover", "Enter:Mover"}));
}

// A hit object turns its trigger solid while the player is inside it: the trigger contact ends and
// a collision begins.
TEST_F(TriggerTest, TurningSolidInsideEndsTheTriggerContact) {
  GameObject* player = Ball("Player", {0, 0, 0}, 0.5f);
  Rigidbody* rb = Body(player);
  rb->SetUseGravity(false);
  ContactLog* playerLog = Log(player);
  TickStep();
  ASSERT_EQ(playerLog->events, Events{"Enter:Zone"});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(false);
  TickStep();
  EXPECT_EQ(playerLog->events, (Events{"Enter:Zone", "Exit:Zone", "Hit:Zone"}));
}

// A kinematic body asleep beside the zone, given a new solid part inside it without moving: the
// zone hears it enter, as it would a move.
TEST_F(TriggerTest, ASleepingKinematicBodyGivenAPartInsideEnters) {
  const struct {
    const char* name;
    bool moverIsTrigger;  // only its trigger in the world while asleep
    bool byCentre;        // its own box's centre moved into the zone, not a child added
  } cases[] = {{"a solid child", false, false},
               {"a solid child on a body with only a trigger", true, false},
               {"its own box moved over by its centre", false, true}};
  float z = 0.0f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    zone->transform()->SetPosition({0, 0, z});
    mover->transform()->SetPosition({-5, 0, z});
    z += 10.0f;
    mover->GetComponent<BoxCollider>()->SetIsTrigger(k.moverIsTrigger);
    zoneLog->events.clear();
    RunSeconds(3.0f);
    ASSERT_TRUE(moverBody->IsSleeping() || k.moverIsTrigger);
    ASSERT_EQ(zoneLog->events, Events{});
    if (k.byCentre) {
      mover->GetComponent<BoxCollider>()->SetCenter({5, 0, 0});
    } else {
      GameObject* part = Box("Part", {0, 0, 0}, {1, 1, 1}, mover->transform());
      part->transform()->SetLocalPosition({5, 0, 0});
    }
    TickStep();
    TickStep();
    EXPECT_EQ(zoneLog->events, (Events{k.byCentre ? "Enter:Mover" : "Enter:Part"}));
    Scene& s = scene();
    for (Transform* c : ChildList(mover->transform()->children())) s.DestroyImmediate(c->gameObject());
    mover->GetComponent<BoxCollider>()->SetCenter({0, 0, 0});
    TickStep();
  }
}

// A trigger zone without a body sweeps over a kinematic mover that has fallen asleep: a solid one
// and one that is a trigger itself (body triggers sleep with their body).
class MovingZoneTest : public TriggerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MovingZoneTest, SweepsOverASleepingKinematicBody) {
  mover->GetComponent<BoxCollider>()->SetIsTrigger(GetParam());
  RunSeconds(3.0f);
  ASSERT_TRUE(moverBody->IsSleeping());
  for (int x = 0; x >= -10; --x) {
    zone->transform()->SetPosition({static_cast<float>(x), 0, 0});
    TickStep();
  }
  EXPECT_EQ(zoneLog->events, (Events{"Enter:Mover", "Exit:Mover"}));
  EXPECT_EQ(moverLog->events, (Events{"Enter:Zone", "Exit:Zone"}));
}

INSTANTIATE_TEST_SUITE_P(MoverKinds, MovingZoneTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "TriggerMover" : "SolidMover");
                         });

}  // namespace
}  // namespace cr::test
