#pragma once
// A pair of colliders seen touching, remembered across steps by their serials.

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace cr::physics {

struct ColliderState;

// Generations per collider serial. `life` moves on when a collider leaves the world: a pair
// remembered from before then reads as gone, and its pointers are never followed. `attach` moves on
// whenever the collider leaves its Bullet object (it may be re-made elsewhere): a remembered Bullet
// object pointer is followed only while it still matches.
struct SerialGen {
  uint32_t life = 0;
  uint32_t attach = 0;
};
SerialGen& GenOf(uint32_t serial);
// Makes room for a serial now, not in a step.
void ReserveSerial(uint32_t serial);

struct PairRecord {
  uint64_t key = 0;  // (lower serial << 32) | higher serial
  SerialGen genA, genB;
  bool trigger = false;
  bool dead = false;   // a trigger pair whose collider left the world: forgotten, its exit sent
  bool aIsBody0 = true;
  ColliderState* a = nullptr;  // the lower serial; resolved when the pair starts
  ColliderState* b = nullptr;
  const btCollisionObject* objA = nullptr;  // the Bullet objects the pair was seen on
  const btCollisionObject* objB = nullptr;
  btPersistentManifold* manifold = nullptr;  // during the step only
  bool Current() const;
  // Both objects still the ones it was seen on, and both asleep: Bullet left the pair untouched.
  bool Asleep() const;
};

}  // namespace cr::physics
