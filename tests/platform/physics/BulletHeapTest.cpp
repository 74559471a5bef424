#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// A building broken in play: its floors' pieces, kinematic and without colliders while whole,
// turn dynamic with colliders and fall into a pile. Their shapes, proxies, tree nodes, solids
// lists and the partner lists of the pile come from room set aside when the level came in. (Blocks
// over the pooled size, Bullet's pair table and island lists as they grow, always come fresh.)
TEST_F(BulletHeapTest, PiecesLetGoOfInPlayTakeNoNewBulletMemory) {
  Ground();
  constexpr float kBase = 10.0f;
  GameObject* building = Box("Building", {0, kBase + 8, 0}, {3.2f, 16, 3.2f});
  Body(building, 1.0f, true);
  std::vector<GameObject*> pieces;
  for (int floor = 0; floor < 16; ++floor)
    for (int i = 0; i < 9; ++i) {
      const Vec3 at{static_cast<float>(i % 3) - 1.0f, kBase + 0.5f + static_cast<float>(floor),
                    static_cast<float>(i / 3) - 1.0f};
      GameObject* piece = Box("Piece", at, {0.95f, 0.95f, 0.95f}, building->transform());
      Body(piece, 1.0f, true);
      piece->GetComponent<BoxCollider>()->SetEnabled(false);
      pieces.push_back(piece);
    }
  RunSeconds(0.5f);  // the level is in

  const BlockPool::Stats before = physics::BulletHeap::pool().stats();
  static long long freshSmall = 0;
  freshSmall = 0;
  BlockPool::onFresh = [](const BlockPool& pool, size_t n) {
    if (&pool == &physics::BulletHeap::pool() && n <= physics::BulletHeap::kMaxPooled) ++freshSmall;
  };
  building->GetComponent<BoxCollider>()->SetEnabled(false);
  for (GameObject* piece : pieces) {
    piece->transform()->SetParent(nullptr, true);
    piece->GetComponent<Rigidbody>()->SetIsKinematic(false);
    piece->GetComponent<BoxCollider>()->SetEnabled(true);
  }
  RunSeconds(3.0f);
  BlockPool::onFresh = nullptr;
  const BlockPool::Stats after = physics::BulletHeap::pool().stats();
  float highest = 0.0f;
  for (GameObject* piece : pieces) highest = std::max(highest, piece->transform()->position().y);
  EXPECT_LT(highest, kBase);  // the whole building came down
  EXPECT_EQ(freshSmall, 0);
  EXPECT_GT(after.reused, before.reused);
}

}  // namespace
}  // namespace cr::test
