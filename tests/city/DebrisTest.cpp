// Debris of broken floors: a piece resting on a floor falls when that floor breaks, and the pieces
// of two broken floors pass through each other while each floor's own pieces stack.

#include <gtest/gtest.h>

#include "CityFixture.h"
#include "city/CityLinks.h"
#include "city/Destruction.h"
#include "platform/physics/Rigidbody.h"

namespace cr::test {
namespace {

// A 4 x 1 x 4 floor of four 2 x 1 x 2 pieces at (+-1, 0, +-1), as the building floors are made.
constexpr const char* kFloor = R"({
  "name": "Floor",
  "components": [
    {"type": "BoxCollider", "fields": {"size": [4, 1, 4]}},
    {"type": "Rigidbody", "fields": {"isKinematic": true}},
    {"type": "Destruction"}
  ],
  "children": [
    {"name": "P0", "layer": "Breakable", "position": [-1, 0, -1], "components": [
      {"type": "BoxCollider", "fields": {"size": [1.95, 0.95, 1.95]}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]},
    {"name": "P1", "layer": "Breakable", "position": [1, 0, -1], "components": [
      {"type": "BoxCollider", "fields": {"size": [1.95, 0.95, 1.95]}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]},
    {"name": "P2", "layer": "Breakable", "position": [-1, 0, 1], "components": [
      {"type": "BoxCollider", "fields": {"size": [1.95, 0.95, 1.95]}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]},
    {"name": "P3", "layer": "Breakable", "position": [1, 0, 1], "components": [
      {"type": "BoxCollider", "fields": {"size": [1.95, 0.95, 1.95]}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]}
  ]
})";

class DebrisTest : public CityFixture {
 protected:
  DebrisTest() {
    Ground();
    GameObject* level = Create("Level");
    Ref<Transform> root = level->transform();
    CityLinks::levelRoot = [root] { return root.get(); };
  }
  Destruction* Floor(float y) {
    GameObject* go = Instantiate(Compile(kFloor, "Floor"), Vec3{0, y, 0}, Quat::identity(), nullptr);
    Tick();  // start
    return go->GetComponent<Destruction>();
  }
  static std::vector<Rigidbody*> Pieces(Destruction* d) {
    std::vector<Rigidbody*> out;
    for (size_t i = 1; i < d->rigids.size(); ++i) out.push_back(d->rigids[i].get());
    return out;
  }
};

// The upper floor breaks first and its pieces settle, asleep, on the lower floor; then the lower
// floor breaks under them.
TEST_F(DebrisTest, PiecesRestingOnAFloorFallWhenItBreaks) {
  Destruction* lower = Floor(3.0f);
  Destruction* upper = Floor(4.5f);
  upper->Break();
  RunSeconds(6.0f);
  for (Rigidbody* p : Pieces(upper)) {
    ASSERT_NEAR(p->transform()->position().y, 4.0f, 0.1f);  // on the intact floor's top at 3.5
    ASSERT_TRUE(p->IsSleeping());
  }
  lower->Break();
  RunSeconds(2.0f);
  // Through the lower floor's pieces (another floor's), down onto the ground.
  for (Rigidbody* p : Pieces(upper)) EXPECT_NEAR(p->transform()->position().y, 0.5f, 0.1f) << p->gameObject()->name();
  for (Rigidbody* p : Pieces(lower)) EXPECT_NEAR(p->transform()->position().y, 0.5f, 0.1f) << p->gameObject()->name();
}

// One floor's pieces are pushed together: they meet each other and do not sink into each other.
TEST_F(DebrisTest, PiecesOfOneFloorStillMeetEachOther) {
  Destruction* floor = Floor(0.5f);
  floor->Break();
  std::vector<Rigidbody*> pieces = Pieces(floor);
  pieces[0]->SetVelocity({4, 0, 0});  // P0 at x = -1 runs into P1 at x = +1
  RunSeconds(0.5f);
  const float gap = pieces[1]->transform()->position().x - pieces[0]->transform()->position().x;
  EXPECT_GT(gap, 1.9f);
}

}  // namespace
}  // namespace cr::test
