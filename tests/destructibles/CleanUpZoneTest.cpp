// The shipped clean-up zone: broken pieces go as soon as they drop below the street, hittables
// only deep down (a sunk or toppled building keeps its boxes and people), and nothing goes while
// the zone is off.

#include <gtest/gtest.h>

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
  GameObject* Piece(float y) {
    GameObject* p = scene_->CreateObject("Piece");
    p->SetTag("BrokenWall");
    p->transform()->SetPosition({250, y, 50});
    p->AddComponent<Rigidbody>();
    p->AddComponent<BoxCollider>();
    return p;
  }
};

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
