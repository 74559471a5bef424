// Handlers that tear down or bring back what the physics layer is handing events to.

#include "platform/physics/PhysicsFixture.h"

namespace cr::test {
namespace {
using Events = std::vector<std::string>;
class EventSafety : public PhysicsFixture {};

class DestroySelfOnHit final : public Component {
 public:
  void OnCollisionEnter(const Collision&) override { scene()->DestroyImmediate(gameObject()); }
};

// The handler is the first component after the collider: the loop must not read the object again.
TEST_F(EventSafety, HandlerDestroyingItsOwnObjectAtOnce) {
  Ground();
  GameObject* crate = Box("Crate", {0, 0.6f, 0});
  crate->AddComponent<DestroySelfOnHit>();
  Body(crate);
  ContactLog* ground = Log(scene().FindObject("Ground"));
  RunSeconds(0.5f);
  EXPECT_EQ(scene().FindObject("Crate"), nullptr);
  EXPECT_EQ(ground->events, Events{"Hit:Crate"});
}

class ReEnableOnExit final : public Component {
 public:
  void OnTriggerExit(Collider* other) override { other->SetEnabled(true); }
};

// The zone hears the exit while the mover's collider is being switched off, and switches it back
// on: the collider must stay in the world, so that it enters again and can be destroyed safely.
TEST_F(EventSafety, ExitHandlerReEnablingTheLeaver) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  zone->AddComponent<ReEnableOnExit>();
  ContactLog* log = Log(zone);
  GameObject* mover = Box("Mover", {0, 0, 0});
  Body(mover, 1, true);
  TickStep();
  ASSERT_EQ(log->events, Events{"Enter:Mover"});
  mover->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_TRUE(mover->GetComponent<BoxCollider>()->enabled());
  TickStep();
  EXPECT_EQ(log->events, (Events{"Enter:Mover", "Exit:Mover", "Enter:Mover"}));
  scene().DestroyImmediate(mover);
  TickStep();
  TickStep();
  EXPECT_EQ(log->events, (Events{"Enter:Mover", "Exit:Mover", "Enter:Mover", "Exit:Mover"}));
}

class RemoveSelfOnEnter final : public Component {
 public:
  int calls = 0;
  void OnTriggerEnter(Collider*) override {
    ++calls;
    scene()->DestroyComponent(this);
  }
};

// Two entries in one step: the component removed by the first must not hear the second.
TEST_F(EventSafety, RemovedComponentHearsNoMoreInTheSameDispatch) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* once = zone->AddComponent<RemoveSelfOnEnter>();
  ContactLog* log = Log(zone);
  GameObject* a = Box("A", {-5, 0, 0});
  Body(a, 1, true);
  GameObject* b = Box("B", {5, 0, 0});
  Body(b, 1, true);
  Step();
  a->transform()->SetPosition({0.3f, 0, 0});
  b->transform()->SetPosition({-0.3f, 0, 0});
  Step();  // outside the frame loop: the removed component is not freed yet
  EXPECT_EQ(once->calls, 1);
  EXPECT_EQ(log->events, (Events{"Enter:A", "Enter:B"}));
}

class DeactivateOtherOnEnter final : public Component {
 public:
  void OnTriggerEnter(Collider* other) override { other->gameObject()->SetActive(false); }
};

// Who hears what when one side of an entry switches the other off while the entry is handed out.
// The wall is made first, so it is told first.
struct SwitchOffCase {
  const char* name;
  bool wallSwitchesZoneOff;  // else the zone, told second, switches the wall off
  Events zoneHears;
  Events wallHears;
};
void PrintTo(const SwitchOffCase& c, std::ostream* os) { *os << c.name; }


class EntrySwitchOff : public EventSafety, public ::testing::WithParamInterface<SwitchOffCase> {};

TEST_P(EntrySwitchOff, EachSideThatHeardTheEntryHearsTheExit) {
  const SwitchOffCase& tc = GetParam();
  GameObject* wall = Box("Wall", {-5, 0, 0});
  Body(wall, 1, true);
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  ContactLog* wallLog = Log(wall);
  ContactLog* zoneLog = Log(zone);
  (tc.wallSwitchesZoneOff ? wall : zone)->AddComponent<DeactivateOtherOnEnter>();
  Step();
  wall->transform()->SetPosition({0, 0, 0});
  Step();
  Step();
  EXPECT_EQ(zoneLog->events, tc.zoneHears);
  EXPECT_EQ(wallLog->events, tc.wallHears);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntrySwitchOff,
    ::testing::Values(
        // The zone is gone before it is told: it hears nothing, the wall hears the exit.
        SwitchOffCase{"FirstSwitchesSecondOff", true, {}, {"Enter:Zone", "Exit:Zone"}},
        // The zone heard the entry: it hears the wall leave.
        SwitchOffCase{"SecondSwitchesFirstOff", false, {"Enter:Wall", "Exit:Wall"}, {"Enter:Zone"}}),
    [](const ::testing::TestParamInfo<SwitchOffCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr::test
