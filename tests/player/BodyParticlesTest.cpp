#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "platform/physics/BoxCollider.h"
#include "player/BodyParticlesManager.h"

namespace cr::test {
namespace {

// The shipped player beside a wall on its left (on "Ground", where the hand's ray looks), with
// the wall trail's effects pooled.
class BodyParticlesTest : public PlayerFixture {
 protected:
  BodyParticlesTest() {
    // The pool builds its rings when it wakes: a new one with the trail's entry too.
    std::vector<Pool> pools = pool_->Pools;
    scene().DestroyImmediate(pool_->gameObject());
    GameObject* pooler = Create("TrailPooler");
    pooler->SetActive(false);
    pool_ = pooler->AddComponent<ObjectPooler>();
    pools.push_back({ObjectType::Wall_e, CompileTemplate(Json{{"name", "Trail"}}, "trail"), 8});
    pool_->Pools = pools;
    pooler->SetActive(true);
    player_ = SpawnPlayer();
    Step();
    particles_ = player_->GetComponent<BodyParticlesManager>();
    wall_ = Create("Wall");
    wall_->SetLayer(LayerMask::NameToLayer("Ground"));
    wall_->transform()->SetPosition({-1.5f, 5, 0});
    wall_->AddComponent<BoxCollider>()->SetSize({1, 10, 10});
    decor_ = Create("Decor");
  }
  // Trail effects now under the building's decor.
  int Trail() const { return decor_->transform()->childCount(); }

  PlayerMovement* player_ = nullptr;
  BodyParticlesManager* particles_ = nullptr;
  GameObject* wall_ = nullptr;
  GameObject* decor_ = nullptr;
};

TEST_F(BodyParticlesTest, EmitsOnTheWallEveryPeriodSizedByThePlayer) {
  ASSERT_NE(particles_, nullptr);
  const float period = particles_->emitPeriod;
  particles_->StartParticleOnSide(-1, decor_->transform(), true);
  Tick(1, period * 0.9f);
  EXPECT_EQ(Trail(), 0);
  Tick(1, period * 0.2f);
  ASSERT_EQ(Trail(), 1);
  Transform* fx = decor_->transform()->GetChild(0);
  EXPECT_NEAR(fx->position().x, -1.0f, 1e-3f);  // on the wall's face
  EXPECT_NEAR(Vec3::Dot(fx->up(), Vec3::right()), 1.0f, 1e-3f);  // lying flat on it
  EXPECT_NEAR(fx->localScale().x, player_->currentSize, 1e-4f);
  Tick(1, period);
  EXPECT_EQ(Trail(), 2);
  // A period whose ray misses spawns nothing, but the chain goes on.
  wall_->SetActive(false);
  Tick(2, period);
  EXPECT_EQ(Trail(), 2);
  wall_->SetActive(true);
  Tick(1, period);
  EXPECT_EQ(Trail(), 3);
  // A jump ends it.
  particles_->StopEmit();
  Tick(3, period);
  EXPECT_EQ(Trail(), 3);
}

TEST_F(BodyParticlesTest, ARestartWaitsAFullPeriodAndAStopBeforeAnyStartDoesNothing) {
  particles_->StopEmit();
  const float period = particles_->emitPeriod;
  particles_->StartParticleOnSide(-1, decor_->transform(), true);
  Tick(1, period * 0.7f);
  particles_->StartParticleOnSide(-1, decor_->transform(), true);
  Tick(1, period * 0.7f);
  EXPECT_EQ(Trail(), 0);
  Tick(1, period * 0.4f);
  EXPECT_EQ(Trail(), 1);
}

// A level that ends while the player is on a side wall: the pending emission goes with it.
TEST_F(BodyParticlesTest, ThePendingEmissionEndsWithThePlayer) {
  const float period = particles_->emitPeriod;
  particles_->StartParticleOnSide(-1, decor_->transform(), true);
  const Tween pending = particles_->particleEmitter;
  ASSERT_TRUE(pending.IsActive());
  scene().Destroy(player_->gameObject());  // at the end of the frame
  Tick(2, 0.01f);
  EXPECT_FALSE(pending.IsActive());
  Tick(3, period);
  EXPECT_EQ(Trail(), 0);
}

}  // namespace
}  // namespace cr::test
