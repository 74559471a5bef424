#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/physics/BulletHeap.h"

namespace cr::test {
namespace {

class BulletHeapTest : public PhysicsFixture {};

// What a level does to Bullet over and over in play: a kinematic car with a trigger driving past
// sleeping boxes (waking them, their proxies moving between the broadphase's trees), a collider
// growing (its shape rebuilt), a body switched off and on (out of the world and back). Once each
// has happened, doing it again takes no new memory.
TEST_F(BulletHeapTest, PlayThatRepeatsTakesNoNewBulletMemory) {
  Ground();
  for (int i = 0; i < 6; ++i) Body(Box("Crate", {static_cast<float>(i) * 1.5f - 4.0f, 0.5f, 0}), 1.0f);
  GameObject* car = Box("Car", {-8, 0.5f, 0}, {1, 1, 2});
  Body(car, 1.0f, true);
  car->AddComponent<SphereCollider>()->SetIsTrigger(true);
  GameObject* grower = Box("Grower", {0, 0.5f, 6});
  Body(grower, 1.0f);
  GameObject* toggled = Box("Toggled", {4, 0.5f, 6});
  Body(toggled, 1.0f);
  RunSeconds(3.0f);  // the crates settle and sleep

  auto round = [&] {
    for (int i = 0; i <= 40; ++i) {  // the car drives through the crates and back
      const float x = -8.0f + 16.0f * static_cast<float>(i < 20 ? i : 40 - i) / 20.0f;
      car->transform()->SetPosition({x, 0.5f, 0});
      TickStep();
    }
    for (float s : {1.5f, 2.0f, 1.0f}) {
      grower->transform()->SetLocalScale({s, s, s});
      TickStep();
    }
    toggled->SetActive(false);
    TickStep();
    toggled->SetActive(true);
    RunSeconds(3.0f);  // everything sleeps again
  };
  round();
  round();
  const BlockPool::Stats before = physics::BulletHeap::pool().stats();
  round();
  const BlockPool::Stats after = physics::BulletHeap::pool().stats();
  EXPECT_EQ(after.fresh, before.fresh);
  // The round did give blocks back and take them again: Bullet's memory goes through the pool.
  EXPECT_GT(after.reused, before.reused);
}

}  // namespace
}  // namespace cr::test
