#include "PhysicsFixture.h"

namespace cr::test {
namespace {

// Which body a collider moves with follows the hierarchy as it changes.
class OwnershipTest : public PhysicsFixture {
 protected:
  // Where a ray straight down at x hits, or -100 for nothing.
  float TopAt(float x) {
    RaycastHit hit;
    return Physics::Raycast({x, 50, 0}, {0, -1, 0}, 200, hit) ? hit.point.y : -100.0f;
  }
};

TEST_F(OwnershipTest, AddingAndRemovingTheBody) {
  GameObject* crate = Box("Crate", {0, 10, 0});
  Steps(5);
  EXPECT_NEAR(TopAt(0), 10.5f, 1e-3f);  // static: it stays
  Rigidbody* rb = Body(crate);
  Steps(25);
  EXPECT_LT(crate->transform()->position().y, 9.0f);  // its collider joined the body and falls
  EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), rb);
  float y = crate->transform()->position().y;
  rb->SetEnabled(false);  // back to a static collider, where it is
  Steps(10);
  EXPECT_EQ(crate->transform()->position().y, y);
  EXPECT_NEAR(TopAt(0), y + 0.5f, 1e-3f);
  EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  rb->SetEnabled(true);
  Steps(5);
  EXPECT_LT(crate->transform()->position().y, y);
  scene().DestroyComponent(rb);
  Steps(2);
  y = crate->transform()->position().y;
  Steps(5);
  EXPECT_EQ(crate->transform()->position().y, y);
  EXPECT_NEAR(TopAt(0), y + 0.5f, 1e-3f);
}

// A floor's pieces leave the floor for the level root when it breaks; a piece's collider that sat
// on the floor's body now stays behind as a static, and a static one moved under a body goes along.
TEST_F(OwnershipTest, ReparentingMovesCollidersBetweenBodies) {
  GameObject* level = Create("Level");
  GameObject* lift = Create("Lift");
  lift->transform()->SetPosition({0, 10, 0});
  Body(lift, 1, true);
  GameObject* part = Box("Part", {0, 10, 0}, {1, 1, 1}, lift->transform());
  GameObject* loose = Box("Loose", {5, 10, 0});
  Steps(2);
  EXPECT_EQ(part->GetComponent<Collider>()->attachedRigidbody(), lift->GetComponent<Rigidbody>());
  part->transform()->SetParent(level->transform());
  loose->transform()->SetParent(lift->transform());
  Steps(1);
  lift->transform()->SetPosition({0, 20, 0});
  Steps(2);
  EXPECT_NEAR(TopAt(0), 10.5f, 1e-3f);  // the part stayed
  EXPECT_NEAR(TopAt(5), 20.5f, 1e-3f);  // the loose box went up with the lift
  EXPECT_EQ(part->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  EXPECT_EQ(loose->GetComponent<Collider>()->attachedRigidbody(), lift->GetComponent<Rigidbody>());
}

// A child collider that moves on its own inside the body moves the body's shape with it.
TEST_F(OwnershipTest, ChildColliderMovingInsideItsBody) {
  GameObject* crane = Create("Crane");
  Body(crane, 1, true);
  GameObject* arm = Box("Arm", {0, 5, 0}, {1, 1, 1}, crane->transform());
  Steps(2);
  arm->transform()->SetLocalPosition({3, 5, 0});
  Steps(1);
  EXPECT_NEAR(TopAt(3), 5.5f, 1e-3f);
  EXPECT_EQ(TopAt(0), -100.0f);
}

}  // namespace
}  // namespace cr::test
