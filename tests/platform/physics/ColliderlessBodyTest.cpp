// A kinematic body with no collider on (an intact floor's piece) costs the world nothing until it is
// needed; whichever way it becomes needed, from then on it must act as a body that was there all along.

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace cr::test {
namespace {

class ColliderlessBodyTest : public PhysicsFixture {
 protected:
  // A piece at y = 2 on a wide ground: kinematic, its box collider off.
  GameObject* Piece(Vec3 at = {0, 2, 0}) {
    GameObject* go = Box("Piece", at, {2, 1, 2});
    go->GetComponent<BoxCollider>()->SetEnabled(false);
    Body(go, 1, true);
    return go;
  }
};

struct WakeCase {
  const char* name;
  std::function<void(GameObject*)> wake;
  bool solid;  // a ball dropped on it rests on it
  bool falls;  // it falls to the ground itself
};

TEST_F(ColliderlessBodyTest, AWaitingPieceActsOnceItIsNeeded) {
  const WakeCase cases[] = {
      {"collider on", [](GameObject* p) { p->GetComponent<BoxCollider>()->SetEnabled(true); }, true, false},
      {"made dynamic", [](GameObject* p) { p->GetComponent<Rigidbody>()->SetIsKinematic(false); }, false, true},
      {"broken: dynamic and collider on",
       [](GameObject* p) {
         p->GetComponent<Rigidbody>()->SetIsKinematic(false);
         p->GetComponent<BoxCollider>()->SetEnabled(true);
       },
       true, true},
      {"a solid child collider added",
       [this](GameObject* p) {
         GameObject* c = Create("Child", p->transform());
         c->transform()->SetLocalPosition({0, 0, 0});
         c->AddComponent<BoxCollider>()->SetSize({2, 1, 2});
       },
       true, false},
  };
  // Side by side on one ground, each a case; moved while waiting, each is needed where it is now.
  Ground();
  std::vector<GameObject*> pieces, balls;
  for (size_t i = 0; i < std::size(cases); ++i) pieces.push_back(Piece({0, 2, 10.0f * static_cast<float>(i)}));
  Steps(3);
  EXPECT_EQ(world().stats().kinematicBodies, static_cast<int>(std::size(cases)));
  for (GameObject* p : pieces) p->transform()->SetPosition(p->transform()->position() + Vec3{4, 0, 0});
  Step();
  for (size_t i = 0; i < std::size(cases); ++i) {
    cases[i].wake(pieces[i]);
    balls.push_back(Ball("Ball", {4, 4, 10.0f * static_cast<float>(i)}, 0.25f));
    Body(balls.back(), 1, false);
  }
  Steps(60);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const WakeCase& k = cases[i];
    SCOPED_TRACE(k.name);
    const Vec3 piece = pieces[i]->transform()->position(), ball = balls[i]->transform()->position();
    if (k.solid && !k.falls) {
      EXPECT_NEAR(ball.y, 2.5f + 0.25f, 0.05f);  // resting on the piece
    }
    if (!k.solid) {
      EXPECT_NEAR(ball.y, 0.25f, 0.05f);  // through it to the ground
    }
    if (k.falls) {
      EXPECT_NEAR(piece.x, 4.0f, 0.5f);
      EXPECT_LT(piece.y, 1.0f);
    } else {
      EXPECT_NEAR(piece.y, 2.0f, 1e-4f);
    }
    if (k.solid && k.falls) {
      EXPECT_NEAR(piece.y, 0.5f, 0.05f);  // on the ground
    }
  }
}

// A body that fell, was switched off, and came back kinematic keeps no speed of its fall, whether
// it waits (no collider) or is in the world (a collider on): it reads at rest, and made dynamic
// again later it starts from rest.
TEST_F(ColliderlessBodyTest, AKinematicBodyBroughtBackKeepsNoSpeedOfItsOwn) {
  const struct {
    const char* name;
    bool collider;
  } cases[] = {{"waiting", false}, {"in the world", true}};
  float x = 0.0f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject* go = Box("Falling", {x, 50, 0});
    x += 10.0f;
    go->GetComponent<BoxCollider>()->SetEnabled(k.collider);
    Rigidbody* rb = Body(go, 1, false);
    Steps(10);
    ASSERT_LT(rb->velocity().y, -1.0f);
    go->SetActive(false);
    rb->SetIsKinematic(true);
    go->SetActive(true);
    Step();
    EXPECT_EQ(rb->velocity(), Vec3::zero());
    go->SetActive(false);
    rb->SetIsKinematic(false);
    go->SetActive(true);
    const float y = go->transform()->position().y;
    Step();
    EXPECT_NEAR(rb->velocity().y, -9.81f * Time::fixedDeltaTime, 1e-3f);
    EXPECT_NEAR(go->transform()->position().y, y - 9.81f * Time::fixedDeltaTime * Time::fixedDeltaTime, 1e-4f);
  }
}

TEST_F(ColliderlessBodyTest, AWaitingPieceGoesWithItsObjectOrItsWorld) {
  Ground();
  GameObject* kept = Piece({0, 2, 0});
  GameObject* gone = Piece({5, 2, 0});
  Step();
  EXPECT_EQ(world().stats().kinematicBodies, 2);
  scene().DestroyImmediate(gone);
  Step();
  EXPECT_EQ(world().stats().kinematicBodies, 1);
  // Switched off and on again, it waits again; then the scene (and its world) goes with it waiting.
  kept->GetComponent<Rigidbody>()->SetEnabled(false);
  Step();
  EXPECT_EQ(world().stats().kinematicBodies, 0);
  kept->GetComponent<Rigidbody>()->SetEnabled(true);
  Step();
  EXPECT_EQ(world().stats().kinematicBodies, 1);
  kept->GetComponent<BoxCollider>()->SetEnabled(true);
  Step();
  EXPECT_EQ(world().stats().kinematicBodies, 1);
}

}  // namespace
}  // namespace cr::test
