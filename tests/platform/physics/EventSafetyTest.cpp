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

}  // namespace
}  // namespace cr::test
