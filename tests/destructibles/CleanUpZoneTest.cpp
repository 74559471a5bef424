// The shipped clean-up zone: broken pieces go as soon as they drop below the street, hittables
// only deep down (a sunk or toppled building keeps its boxes and people), and nothing goes while
// the zone is off. A piece partly above the zone's top is never switched off in view: it goes once
// it has fallen wholly below, or, held up there, shrinks away first.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/GameSceneFixture.h"
#include "destructibles/OptimizerScript.h"
#include "platform/data/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace cr::test {
namespace {

class CleanUpZoneTest : public GameSceneFixture {
 protected:
  // The zone, once the first level has started (which switches it on) and then set as asked.
  OptimizerScript* Zone(bool on) {
    Tick(3);
    auto* zone = scene_->FindObject("Optimizer")->GetComponent<OptimizerScript>();
    zone->SetOptimisation(on);
    return zone;
  }

  // A broken wall piece falling from `y`, far to the side of the street.
  GameObject* Piece(float y, Vec3 size = {1, 1, 1}) {
    GameObject* p = scene_->CreateObject("Piece");
    p->SetTag("BrokenWall");
    p->transform()->SetPosition({250, y, 50});
    p->AddComponent<Rigidbody>();
    p->AddComponent<BoxCollider>()->SetSize(size);
    return p;
  }

  // A piece held across the zone's top (a 4 m piece at -1), run until `share` of its shrinking is done.
  GameObject* ShrinkingPiece(float share) {
    GameObject* piece = Piece(-1.0f, {1, 4, 1});
    piece->GetComponent<Rigidbody>()->SetIsKinematic(true);
    RunSeconds(OptimizerScript::kHeldAfter + OptimizerScript::kShrinkTime * share);
    EXPECT_TRUE(piece->activeSelf());
    EXPECT_LT(piece->transform()->localScale().y, 0.99f);
    return piece;
  }

  // What became of a piece over `seconds`, a frame at a time: when it went off, how small it got
  // while on, whether it went while its top still stood above `top`, unshrunk, and its scale once off.
  struct Fate {
    float offAt = -1;
    float smallest = 1;
    bool poppedInView = false;
    Vec3 scaleWhenOff;
  };
  Fate Watch(GameObject* piece, float halfHeight, float top, float seconds) {
    Fate f;
    const float dt = 1.0f / 60.0f;
    for (float t = 0; t < seconds && f.offAt < 0; t += dt) {
      const float wasTop = piece->transform()->position().y + halfHeight * piece->transform()->localScale().y;
      Tick();
      if (piece->activeSelf()) {
        f.smallest = std::min(f.smallest, piece->transform()->localScale().y);
      } else {
        f.offAt = t + dt;
        f.poppedInView = wasTop > top && f.smallest > 0.99f;
        f.scaleWhenOff = piece->transform()->localScale();
      }
    }
    return f;
  }
};

TEST_F(CleanUpZoneTest, APiecePartlyAboveTheTopGoesOnceBelowOrShrinksAwayIfHeld) {
  struct Case {
    const char* what;
    float y;
    float height;
    bool held;
    float offWithin;  // seconds
    bool shrinks;
  };
  // The zone's top is 1 m below the street; a building sunk 2 m leaves its ground floor across it.
  const Case cases[] = {
      {"a tall piece of a sunk ground floor falls through", -1.0f, 4.0f, false, 1.0f, false},
      {"a piece held across the top", -1.0f, 4.0f, true, 0.75f, true},
      {"a piece wholly below from the start", -5.0f, 1.0f, false, 0.05f, false},
  };
  OptimizerScript* zone = Zone(true);
  const float top = zone->Top();
  ASSERT_FLOAT_EQ(top, -1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* piece = Piece(c.y, {1, c.height, 1});
    piece->GetComponent<Rigidbody>()->SetIsKinematic(c.held);
    const Fate f = Watch(piece, c.height * 0.5f, top, 2.0f);
    EXPECT_FALSE(f.poppedInView);
    ASSERT_GT(f.offAt, 0.0f);
    EXPECT_LE(f.offAt, c.offWithin);
    EXPECT_EQ(f.smallest < 0.99f, c.shrinks) << "smallest scale " << f.smallest;
    EXPECT_EQ(f.scaleWhenOff, Vec3(1, 1, 1));
    EXPECT_EQ(zone->watchedCount(), 0u);
  }
}

TEST_F(CleanUpZoneTest, SwitchedOffMidShrinkTheZoneGivesThePieceBackWhole) {
  OptimizerScript* zone = Zone(true);
  GameObject* piece = ShrinkingPiece(0.5f);
  ASSERT_FALSE(HasFailure());
  zone->SetOptimisation(false);
  RunSeconds(1.0f);
  EXPECT_TRUE(piece->activeSelf());
  EXPECT_EQ(piece->transform()->localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(zone->watchedCount(), 0u);
}

// A shrinking piece may lose what held it, leave the zone upwards and drop back in wholly below
// the top in one step: it goes off at once, and still at its own size.
TEST_F(CleanUpZoneTest, AShrinkingPieceThatLeavesAndDropsBackGoesOffWhole) {
  OptimizerScript* zone = Zone(true);
  GameObject* piece = ShrinkingPiece(0.3f);
  ASSERT_FALSE(HasFailure());
  piece->transform()->SetPosition({250, 5, 50});
  Tick(2);
  ASSERT_TRUE(piece->activeSelf());
  piece->transform()->SetPosition({250, -8, 50});
  Tick(2);
  EXPECT_FALSE(piece->activeSelf());
  EXPECT_EQ(piece->transform()->localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(zone->watchedCount(), 0u);
}

TEST_F(CleanUpZoneTest, PiecesGoJustBelowTheStreetHittablesOnlyDeepDown) {
  Zone(true);
  GameObject* resting = Piece(0.5f);
  resting->GetComponent<Rigidbody>()->SetIsKinematic(true);  // lies on the street
  GameObject* falling = Piece(-0.4f);
  GameObject* box = Instantiate(LoadTemplate("templates/destructibles/ACBox"), Vec3{250, 10, 80}, Quat::identity());
  Tick(3);
  // A building that sank carries its boxes below the street; they arrive moving, as they do.
  box->transform()->SetPosition({250, -4, 80});
  RunSeconds(0.5f);
  EXPECT_FALSE(falling->activeSelf());  // a fall of about a metre
  EXPECT_TRUE(resting->activeSelf());
  EXPECT_TRUE(box->activeSelf());
  box->transform()->SetPosition({250, -24, 80});
  Tick(3);
  EXPECT_FALSE(box->activeSelf());
}

TEST_F(CleanUpZoneTest, NothingGoesWhileTheZoneIsOff) {
  Zone(false);
  GameObject* falling = Piece(-0.4f);
  RunSeconds(2.5f);  // past both zones' tops
  EXPECT_LT(falling->transform()->position().y, -25.0f);
  EXPECT_TRUE(falling->activeSelf());
}

}  // namespace
}  // namespace cr::test
