// Player size: clamping of the requested size, becoming destructive, the two tweens, the pull
// radius and the grow or shrink effect.

#include <gtest/gtest.h>

#include <cmath>

#include "PlayerFixture.h"
#include "platform/time/Tween.h"

namespace cr {
namespace {

class PlayerSizeTest : public test::PlayerFixture {
 protected:
  // A player that has settled on size 2.
  PlayerMovement* Settled() {
    PlayerMovement* p = SpawnPlayer();
    p->currentSize = 2.0f;
    p->targetSize = 2.0f;
    Step();
    RunSeconds(1.1f, kStep);
    return p;
  }
  PullObjectsInRadius* Puller(PlayerMovement* p) { return p->objectPuller.get(); }

  // The copy of `type` that is active, or null.
  static GameObject* ActiveEffect(ObjectType type) {
    for (const auto& copy : ObjectPooler::PoolDictionary.at(type).items)
      if (copy->activeSelf()) return copy.get();
    return nullptr;
  }
};

TEST_F(PlayerSizeTest, RequestsAreClampedAndOnlyALargerOneThanTheClimbLimitMakesDestructive) {
  struct Case {
    float maxGod;
    float request;
    float target;
    bool destructive;
  };
  const Case cases[] = {
      {30, 0.2f, 0.5f, false}, {30, 0.5f, 0.5f, false}, {30, 15.0f, 15.0f, false}, {30, 15.01f, 15.01f, true},
      {30, 40.0f, 30.0f, true}, {10, 12.0f, 10.0f, false}, {10, 16.0f, 10.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maxGodSize " << c.maxGod << " request " << c.request);
    PlayerMovement* p = Settled();
    p->maxGodSize = c.maxGod;
    p->SetSize(c.request, 0.5f);
    EXPECT_FLOAT_EQ(p->targetSize, c.target);
    EXPECT_EQ(p->canDestruct, c.destructive);
    RunSeconds(0.6f, kStep);
    EXPECT_FLOAT_EQ(p->currentSize, c.target);
    EXPECT_EQ(p->transform()->localScale(), (Vec3{c.target, c.target, c.target}));
    // Once destructive, always destructive.
    p->SetSize(1.0f, 0.1f);
    EXPECT_EQ(p->canDestruct, c.destructive);
    pool_->ResetObjects();  // as a level change does, before its player goes
    scene().DestroyImmediate(p->gameObject());
  }
}

TEST_F(PlayerSizeTest, SizeAndScaleMoveTogetherWithTheDefaultEase) {
  PlayerMovement* p = Settled();
  p->SetSize(6.0f, 1.0f);
  Tick(25, kStep);
  float expected = 2.0f + 4.0f * Evaluate(kDefaultEase, 0.5f);
  EXPECT_NEAR(p->currentSize, expected, 1e-3f);
  EXPECT_NEAR(p->transform()->localScale().x, expected, 1e-3f);
  // A new request continues from the size reached so far.
  float reached = p->currentSize;
  p->SetSize(3.0f, 1.0f);
  EXPECT_FLOAT_EQ(p->currentSize, reached);
  Tick(1, kStep);
  EXPECT_LT(p->currentSize, reached);
  EXPECT_GT(p->currentSize, 3.0f);
  // A change time of 0 arrives on the first update.
  p->SetSize(8.0f, 0.0f);
  Tick(1, kStep);
  EXPECT_FLOAT_EQ(p->currentSize, 8.0f);
  EXPECT_FLOAT_EQ(p->transform()->localScale().y, 8.0f);
}

TEST_F(PlayerSizeTest, PullRadiusFollowsTheRatioToTheSizeReachedSoFar) {
  PlayerMovement* p = Settled();
  PullObjectsInRadius* puller = Puller(p);
  puller->sphereCastRadius = 20.0f;
  p->SetSize(4.0f, 1.0f);
  EXPECT_FLOAT_EQ(puller->sphereCastRadius, 40.0f);
  RunSeconds(0.3f, kStep);
  float reached = p->currentSize;
  p->SetSize(6.0f, 1.0f);
  EXPECT_NEAR(puller->sphereCastRadius, 40.0f * 6.0f / reached, 1e-3f);
  // Without a positive size there is no ratio: the radius stays as it is.
  p->currentSize = 0.0f;
  p->SetSize(5.0f, 1.0f);
  EXPECT_NEAR(puller->sphereCastRadius, 40.0f * 6.0f / reached, 1e-3f);
  p->currentSize = -1.0f;
  p->SetSize(5.0f, 1.0f);
  EXPECT_TRUE(std::isfinite(puller->sphereCastRadius));
  EXPECT_GE(puller->sphereCastRadius, 0.0f);
}

TEST_F(PlayerSizeTest, GrowingShowsTheGrowEffectAndAnythingElseTheShrinkEffect) {
  PlayerMovement* p = SpawnPlayer({3, 0, 7});
  // The shipped player starts at 1 and settles on 2: the start-up grows it.
  Step();
  GameObject* grow = ActiveEffect(ObjectType::ScaleUp);
  ASSERT_NE(grow, nullptr);
  EXPECT_EQ(grow->transform()->parent(), p->transform());
  EXPECT_EQ(grow->transform()->localScale(), (Vec3{4, 4, 4}));
  EXPECT_EQ(ActiveEffect(ObjectType::ScaleDown), nullptr);
  RunSeconds(1.1f, kStep);
  EXPECT_FLOAT_EQ(p->currentSize, 2.0f);

  // The same size again restarts both tweens and counts as shrinking.
  p->SetSize(2.0f, 1.0f);
  GameObject* shrink = ActiveEffect(ObjectType::ScaleDown);
  ASSERT_NE(shrink, nullptr);
  EXPECT_EQ(shrink->transform()->parent(), p->transform());
  EXPECT_EQ(shrink->transform()->position(), (Vec3{3, 0, 7}));
  // The scale the pool gives it: world scale 1, whatever the player's size.
  EXPECT_NEAR(shrink->transform()->lossyScale().x, 1.0f, 1e-5f);
  EXPECT_TRUE(p->toTween.IsActive());
  EXPECT_TRUE(p->scaleTween.IsActive());
}

TEST_F(PlayerSizeTest, SizeFactorWeighsSize) {
  PlayerMovement* p = Settled();
  p->currentSize = 5.0f;
  EXPECT_FLOAT_EQ(p->GetSizeMultiplier(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(p->GetSizeMultiplier(1.0f), 5.0f);
  EXPECT_FLOAT_EQ(p->GetSizeMultiplier(0.25f), 2.0f);
  EXPECT_FLOAT_EQ(p->GetSizeMultiplier(3.0f), 5.0f);   // weight clamped to 1
  EXPECT_FLOAT_EQ(p->GetSizeMultiplier(-1.0f), 1.0f);  // and to 0
}

}  // namespace
}  // namespace cr
